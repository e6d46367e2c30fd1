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
