# The format of the C++ files (.clang-format) and the lint (.clang-tidy).
#   cmake --build --preset default --target format   rewrites every file
#   cmake --build --preset default --target tidy     clang-tidy over src/ (./dev tidy)
# The test format.clang_format (tests/format) checks the format.
find_program(TAVRIN_CLANG_FORMAT NAMES clang-format)
if(TAVRIN_CLANG_FORMAT)
  add_custom_target(format
    COMMAND find src tests tools "(" -name "*.cpp" -o -name "*.h" ")"
            -exec ${TAVRIN_CLANG_FORMAT} -i "{}" +
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-format: src/ tests/ tools/"
    VERBATIM)
endif()

# Debian 12's clang-tidy (14) cannot read the compile-time scrambling of
# common/scrambled.h; 19 can.
find_program(TAVRIN_RUN_CLANG_TIDY NAMES run-clang-tidy-19)
find_program(TAVRIN_CLANG_TIDY NAMES clang-tidy-19)
if(TAVRIN_RUN_CLANG_TIDY AND TAVRIN_CLANG_TIDY)
  add_custom_target(tidy
    COMMAND ${TAVRIN_RUN_CLANG_TIDY} -clang-tidy-binary ${TAVRIN_CLANG_TIDY}
            -p ${CMAKE_BINARY_DIR} -quiet "${PROJECT_SOURCE_DIR}/src/"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-tidy: src/"
    VERBATIM)
endif()
