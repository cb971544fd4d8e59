#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds ToviDrell for 64-bit ARM Linux (Raspberry Pi OS, Debian and Ubuntu on arm64) on this
# machine, with Debian's cross compiler against Debian's arm64 libraries (scripts/aarch64-sysroot.sh),
# compiled as the arm64 Debian package is, zips it and cross-builds the package:
#   bash scripts/build-aarch64.sh          -> out/ToviDrell-<version>-Linux-aarch64.zip
#                                             out/tovidrell_<version>_arm64.deb
# The zip holds the ToviDrell.vst3 bundle (Contents/aarch64-linux/ToviDrell.so), the
# ToviDrell.lv2 bundle and ToviDrell.clap, stripped as the package's are, the install note, the
# licence and the list of third-party software. TOVIDRELL_AARCH64_TESTS=ON builds the project's
# hosts, tools and tests for arm64 beside it (ctest --test-dir build-aarch64 runs them under
# qemu-aarch64).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh aarch64
TOVIDRELL_AARCH64_SYSROOT="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}/aarch64-sysroot/root"
export TOVIDRELL_AARCH64_SYSROOT

tests="${TOVIDRELL_AARCH64_TESTS:-OFF}"
DEB_HOST_ARCH=arm64 bash scripts/configure-release.sh build-aarch64 --toolchain "$root/cmake/aarch64-linux-gnu.cmake" \
  -DTOVIDRELL_BUILD_TOOLS="$tests" -DTOVIDRELL_BUILD_BENCHMARKS=OFF -DTOVIDRELL_BUILD_TESTS="$tests"
if [ "$tests" = OFF ]; then
  cmake --build build-aarch64 --target ToviDrell_VST3 ToviDrell_LV2 ToviDrell_CLAP
else
  cmake --build build-aarch64
fi

artefacts="build-aarch64/ToviDrell_artefacts/Release"
bash scripts/release-zip.sh --strip aarch64-linux-gnu-strip Linux-aarch64 packaging/INSTALL-Linux.txt \
  "$artefacts/VST3/ToviDrell.vst3" "$artefacts/LV2/ToviDrell.lv2" "$artefacts/CLAP/ToviDrell.clap"
bash scripts/build-package.sh arm64
