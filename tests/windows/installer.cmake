# The per-user installer (tools/package/windows), made from this build's
# install tree and signed by the TEST publisher, then run under Wine in a
# prefix of its own.
add_executable(installer_version_probe installer_version_probe.cpp)
target_link_libraries(installer_version_probe PRIVATE version)
target_link_options(installer_version_probe PRIVATE -municode)

set(installer_out ${CMAKE_CURRENT_BINARY_DIR}/installer)
add_test(NAME windows.installer.make
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installer_test.sh make ${CMAKE_BINARY_DIR}
          ${installer_out})
set_tests_properties(windows.installer.make PROPERTIES
  TIMEOUT 300
  FIXTURES_SETUP windows_installer)
foreach(case install-uninstall other-registration upgrade tampered)
  add_test(NAME windows.installer.${case}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/sandbox/run-in-sandbox.sh --mivora-bin ${TAVRIN_MIVORA_BIN}
            ${CMAKE_CURRENT_SOURCE_DIR}/with_display.sh
            ${PROJECT_SOURCE_DIR}/tools/sandbox/wine-in-sandbox.sh --host
            bash ${CMAKE_CURRENT_SOURCE_DIR}/installer_test.sh ${case} ${installer_out})
  set_tests_properties(windows.installer.${case} PROPERTIES
    TIMEOUT 240
    FIXTURES_REQUIRED windows_installer
    RESOURCE_LOCK wine_installer_prefix
    ENVIRONMENT "TAVRIN_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine-installer-prefix;TAVRIN_VERSION_PROBE=$<TARGET_FILE:installer_version_probe>"
    ENVIRONMENT_MODIFICATION "TAVRIN_MIVORA_LOG=unset:;TAVRIN_MIVORA_ARGS=unset:")
endforeach()
