# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# The programs built run here under wine, so ctest runs the unit tests through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DOPKOD_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOPKOD_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOPKOD_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${DOPKOD_MINGW}-windres)
# Libraries and headers from the cross tree only; the build's own tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DOPKOD_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(DOPKOD_WINE wine REQUIRED)
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DOPKOD_WINE})
endif()
