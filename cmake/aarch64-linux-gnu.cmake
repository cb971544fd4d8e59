# SPDX-License-Identifier: AGPL-3.0-or-later
# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler, against Debian's arm64
# libraries unpacked into a system root of their own (scripts/aarch64-sysroot.sh):
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
# TOVIDRELL_AARCH64_SYSROOT names the root (the build script sets it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_prefix aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${cross_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

if(DEFINED ENV{TOVIDRELL_AARCH64_SYSROOT})
    set(TOVIDRELL_AARCH64_SYSROOT "$ENV{TOVIDRELL_AARCH64_SYSROOT}" CACHE PATH "Debian's arm64 libraries, unpacked")
endif()
if(NOT TOVIDRELL_AARCH64_SYSROOT)
    message(FATAL_ERROR "TOVIDRELL_AARCH64_SYSROOT names no system root: make one with scripts/aarch64-sysroot.sh")
endif()
set(CMAKE_SYSROOT "${TOVIDRELL_AARCH64_SYSROOT}")
# The framework's compile checks configure projects of their own with this file.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVIDRELL_AARCH64_SYSROOT)

# What the build runs of its own arm64 programs (the framework's VST3 manifest and LV2 helpers,
# test discovery, the tests) runs under qemu's user-mode emulation, on the same root's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${CMAKE_SYSROOT})

# pkg-config reads the root's .pc files through a wrapper: set in the environment instead, the
# root would reach the framework's own build of its helper tool for this machine too.
set(pkg_config_wrapper "${CMAKE_BINARY_DIR}/aarch64-pkg-config")
file(WRITE "${pkg_config_wrapper}"
     "#!/bin/sh\n"
     "PKG_CONFIG_SYSROOT_DIR='${CMAKE_SYSROOT}' "
     "PKG_CONFIG_LIBDIR='${CMAKE_SYSROOT}/usr/lib/${cross_prefix}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig' "
     "exec pkg-config \"$@\"\n")
file(CHMOD "${pkg_config_wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(PKG_CONFIG_EXECUTABLE "${pkg_config_wrapper}" CACHE FILEPATH "pkg-config on the arm64 root" FORCE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
