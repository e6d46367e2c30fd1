# What the Windows build brings along instead of the system's packages:
# GoogleTest built from Debian's sources, nlohmann/json from its header-only
# folder, and the Windows build settings.

# Unicode Win32 entry points and texts; headers without the rarely used parts
# and without the min/max macros; Windows 10 interfaces.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# The programs' icons and manifests.
enable_language(RC)

# One file per program: no mingw runtime DLLs beside it.
add_link_options(-static)

# nlohmann/json is header-only: the Windows compiler gets a folder that holds
# it and nothing else of the build machine's /usr/include.
find_path(TAVRIN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  NO_DEFAULT_PATH REQUIRED)
set(tavrin_json_root ${CMAKE_BINARY_DIR}/third-party/json)
file(MAKE_DIRECTORY ${tavrin_json_root})
if(NOT IS_SYMLINK ${tavrin_json_root}/nlohmann)
  file(CREATE_LINK ${TAVRIN_JSON_HEADERS}/nlohmann ${tavrin_json_root}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${tavrin_json_root})

if(TAVRIN_BUILD_TESTS)
  # Debian's googletest package ships the sources (/usr/src/googletest).
  set(TAVRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${TAVRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/third-party/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # Its own aliases (GTest::gtest_main, GTest::gmock) are what the tests link.
  # Warnings of its sources are not ours to fail on.
  foreach(library gtest gtest_main gmock gmock_main)
    target_compile_options(${library} PRIVATE -Wno-error)
  endforeach()
  # The network tests meet the local Mivora server of the Linux build (the
  # default preset's target mivora-server; ./dev windows builds it).
  set(TAVRIN_MIVORA_BIN ${PROJECT_SOURCE_DIR}/build/default/tools/mivora/mivora-server
      CACHE FILEPATH "The Linux mivora-server that the Windows network tests run")
  set(TAVRIN_DIAG_DECODE ${PROJECT_SOURCE_DIR}/build/default/tools/diag_decode/tavrin-diag-decode
      CACHE FILEPATH "The Linux tavrin-diag-decode that reads the codes the Windows tests meet")
endif()

# Microsoft's WebView2 SDK, restored from NuGet into the build tree by ./dev
# (tools/webview2_sdk/webview2_sdk.csproj names the one version used): the
# web host's interfaces (WebView2.h) and the x64 loader shipped beside the
# program. The SDK header asks for EventToken.h, which mingw-w64 spells in
# lower case: a folder of the build tree bridges the name.
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/webview2_sdk/webview2_sdk.csproj tavrin_webview2_line
     REGEX "<WebView2SdkVersion>")
string(REGEX REPLACE ".*<WebView2SdkVersion>([^<]+)<.*" "\\1" TAVRIN_WEBVIEW2_SDK_VERSION
       "${tavrin_webview2_line}")
set(TAVRIN_WEBVIEW2_SDK
    ${PROJECT_SOURCE_DIR}/build/webview2-sdk/microsoft.web.webview2/${TAVRIN_WEBVIEW2_SDK_VERSION}/build/native
    CACHE PATH "The native part of the restored WebView2 SDK package")
if(NOT EXISTS ${TAVRIN_WEBVIEW2_SDK}/include/WebView2.h)
  message(FATAL_ERROR "The WebView2 SDK ${TAVRIN_WEBVIEW2_SDK_VERSION} is not in "
    "${TAVRIN_WEBVIEW2_SDK}: restore it with ./dev windows (dotnet restore "
    "tools/webview2_sdk/webview2_sdk.csproj --packages build/webview2-sdk).")
endif()
set(tavrin_webview2_bridge ${CMAKE_BINARY_DIR}/third-party/webview2-bridge)
# Written only when it changes: a new time stamp would rebuild the web host.
file(CONFIGURE OUTPUT ${tavrin_webview2_bridge}/EventToken.h CONTENT "#include <eventtoken.h>\n")
add_library(webview2_sdk INTERFACE IMPORTED)
set_target_properties(webview2_sdk PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TAVRIN_WEBVIEW2_SDK}/include;${tavrin_webview2_bridge}")
set(TAVRIN_WEBVIEW2_LOADER ${TAVRIN_WEBVIEW2_SDK}/x64/WebView2Loader.dll)
# The runtime version the SDK was built for, which the host asks for.
file(STRINGS ${TAVRIN_WEBVIEW2_SDK}/include/WebView2EnvironmentOptions.h tavrin_webview2_target
     REGEX "define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
string(REGEX REPLACE ".*L\"([^\"]+)\".*" "\\1" TAVRIN_WEBVIEW2_TARGET_VERSION
       "${tavrin_webview2_target}")

# tavrin_windows_version_resource(<target> <original file name> <description>)
# gives a shipped program its version resource: the project's version as
# file and product version, the name it ships under and what it is. The
# updater tells a new program from an installer by the original file name.
set(tavrin_rc_version ${PROJECT_VERSION})
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND tavrin_rc_version ".0")
  endif()
endforeach()
set(TAVRIN_WINDOWS_VERSION ${tavrin_rc_version})
function(tavrin_windows_version_resource target original_name description)
  set(TAVRIN_RC_VERSION ${TAVRIN_WINDOWS_VERSION})
  string(REPLACE "." "," TAVRIN_RC_VERSION_COMMAS ${TAVRIN_WINDOWS_VERSION})
  set(TAVRIN_RC_ORIGINAL_NAME ${original_name})
  cmake_path(GET original_name STEM TAVRIN_RC_INTERNAL_NAME)
  set(TAVRIN_RC_DESCRIPTION ${description})
  set(TAVRIN_RC_PUBLISHER "Mivora Learning")
  set(TAVRIN_RC_COPYRIGHT "Copyright the Tavrin developers")
  set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
