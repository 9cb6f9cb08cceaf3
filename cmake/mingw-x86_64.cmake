# Cross-compiling the Windows targets for x64 with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Tests run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
