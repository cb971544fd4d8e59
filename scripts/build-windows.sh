#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds ToviDrell for 64-bit Windows on this Linux machine, with Debian's MinGW-w64 and
# MinGW-w64 13's newer Direct2D and UI Automation headers laid over its own, and zips it:
#   bash scripts/build-windows.sh          -> out/ToviDrell-<version>-windows-x64.zip and .msi
# The zip holds the ToviDrell.vst3 bundle (Contents/x86_64-win/ToviDrell.vst3 and the
# framework's moduleinfo.json), ToviDrell.clap, the install note, the licence and the list of
# third-party software. Linked statically: the module needs nothing but Windows itself. The
# Windows Installer package beside it installs the same files (scripts/build-msi.sh).
# TOVIDRELL_WINDOWS_TESTS=ON builds the project's hosts, tools and tests for Windows beside it
# (ctest --test-dir build-windows runs them under Wine).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh windows
export TOVIDRELL_MINGW_HEADERS="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}/mingw-w64-headers-14.0.0-1"

tests="${TOVIDRELL_WINDOWS_TESTS:-OFF}"
bash scripts/configure.sh build-windows --toolchain "$root/cmake/MinGW-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTOVIDRELL_BUILD_TOOLS="$tests" -DTOVIDRELL_BUILD_BENCHMARKS=OFF -DTOVIDRELL_BUILD_TESTS="$tests"
if [ "$tests" = OFF ]; then
  cmake --build build-windows --target ToviDrell_VST3 ToviDrell_CLAP
else
  cmake --build build-windows
fi

artefacts="build-windows/ToviDrell_artefacts/Release"
bash scripts/release-zip.sh windows-x64 packaging/INSTALL-Windows.txt "$artefacts/VST3/ToviDrell.vst3" "$artefacts/CLAP/ToviDrell.clap"
bash scripts/build-msi.sh
