#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Configures a release tree of the Linux plug-in compiled as its Debian package is: with Debian's
# build flags for the package (the hardening that debian/rules asks for) and on the system's zlib,
# libpng and libjpeg. The package build then takes every object it shares with this tree from the
# compiler cache, and the tests run the code the package ships.
#   scripts/configure-release.sh BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(realpath -m "$1")"; shift
# dpkg-buildflags maps the folder it runs in to "." in debug information, as it maps the
# package's folder in the package build.
cd "$root"

maint_options="$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS *= *//p' debian/rules)"
flags() { DEB_BUILD_MAINT_OPTIONS="$maint_options" dpkg-buildflags --get "$1"; }
# debhelper adds CPPFLAGS to the compiler flags for CMake, which reads no CPPFLAGS, and gives
# LDFLAGS to every kind of link.
# The framework configures its helper tool's own build from the environment, as in the package.
cppflags="$(flags CPPFLAGS)"
CFLAGS="$(flags CFLAGS) $cppflags" CXXFLAGS="$(flags CXXFLAGS) $cppflags" LDFLAGS="$(flags LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
bash scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" \
  "$@"
