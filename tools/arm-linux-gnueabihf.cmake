# Builds for 32-bit ARM Linux with hard float (Debian's armhf, ARMv7, as Raspberry Pi OS has it)
# on another machine: Debian's cross compiler with its own C library (libc6-dev-armhf-cross),
# the armhf libraries of the same system (multiarch), and the programs built run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# RPM's name for the architecture, and the Debian one that the tarball is named after, as
# users of these boards know it.
set(DOPKOD_RPM_ARCHITECTURE armv7hl)
set(DOPKOD_TARBALL_ARCHITECTURE armhf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# pkg-config reads the armhf libraries' files alone, never this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
