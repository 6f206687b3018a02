# Builds for 32-bit x86 Linux (Debian's i386: i686 and later) on another machine: Debian's i686
# cross compiler with its own C library (libc6-dev-i386-cross), and the i386 libraries of the
# same system (multiarch). An x86-64 kernel runs the programs built, so none is emulated.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# pkg-config reads the i386 libraries' files alone, never this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
