# Cross-building for Windows with Debian's mingw-w64: for 64-bit Windows
# (g++-mingw-w64-x86-64-posix), or for 32-bit Windows (g++-mingw-w64-i686-posix) where the
# toolchain file that includes this one, tools/mingw-w64-i686.cmake, sets DOPKOD_MINGW_PROCESSOR
# to i686. The programs built run here under wine, so ctest runs the unit tests through it.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT DEFINED DOPKOD_MINGW_PROCESSOR)
  set(DOPKOD_MINGW_PROCESSOR x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${DOPKOD_MINGW_PROCESSOR})
set(DOPKOD_MINGW ${DOPKOD_MINGW_PROCESSOR}-w64-mingw32)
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
