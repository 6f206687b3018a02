# Cross-building for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686-posix); its
# programs run here under 32-bit wine (wine32 from Debian's i386 architecture).
set(DOPKOD_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
