# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads, for
# std::thread and std::mutex): g++-mingw-w64-x86-64-posix. The tests run under
# Wine (CMAKE_CROSSCOMPILING_EMULATOR, prepared by ./dev test).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(tavrin_mingw x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${tavrin_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tavrin_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tavrin_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tavrin_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and GoogleTest's discovery of their tests) run under Wine in
# the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
