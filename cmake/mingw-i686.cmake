# Cross-compiling the Windows targets for x86 (32-bit; built and linked only:
# nothing here can run it) with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
