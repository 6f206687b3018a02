# Builds for 64-bit ARM Linux (Debian's arm64) on another machine: Debian's aarch64 cross
# compiler, the arm64 libraries of the same system (multiarch), and the built programs run
# under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The programs load the arm64 C library that the arm64 libraries came with, from this system's
# own folders, loader and all: the cross compiler's copy under /usr/aarch64-linux-gnu may be
# another release, and a loader of one release with the C library of another leaves a forked
# child spinning.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# pkg-config reads the arm64 libraries' files alone, never this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
