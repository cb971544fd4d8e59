#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what a fresh Debian 12 machine lacks, for one of three purposes:
#   bash scripts/install-deps.sh build     build the plug-in and its demo host (the first README command)
#   bash scripts/install-deps.sh package   build the Debian package (scripts/build-package.sh)
#   bash scripts/install-deps.sh test      everything the test command needs (the default)
# Each purpose includes the ones above it. JUCE itself comes with the CMake configure step
# (cmake/FetchJuce.cmake). Idempotent and quiet when all is present.
set -euo pipefail

DEPS_DIR="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}"
purpose="${1:-test}"

# The compiler, CMake, the headers the framework compiles against, and lilv for the LV2 demo.
BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev
  liblilv-dev
)
# Debian's packaging tools, and the image libraries the package links instead of the framework's copies.
PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot libjpeg-dev libpng-dev zlib1g-dev)
# Test frameworks, sanitizer runtimes, the virtual display, the LV2 test hosts, Ardour, lintian.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils fonts-dejavu-core valgrind python3
  clang libclang-rt-14-dev
  libsuil-dev lv2-dev lilv-utils sordi ardour lintian
)

case "$purpose" in
  build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  package) PACKAGES=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}") ;;
  test) PACKAGES=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [build|package|test]" >&2; exit 2 ;;
esac

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$purpose" = test ] || exit 0

# The workflow validator from the npm registry, pinned; Node.js from Debian when the machine has none.
if ! command -v npm >/dev/null; then
  echo "Installing Debian packages: nodejs npm"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
validator_version="0.6.0"
validator_dir="$DEPS_DIR/npm"
if [ "$(cat "$validator_dir/.version" 2>/dev/null)" != "$validator_version" ]; then
  echo "Installing the workflow validator $validator_version from the npm registry"
  npm install --silent --no-audit --no-fund --prefix "$validator_dir" \
    "@action-validator/cli@$validator_version" "@action-validator/core@$validator_version" >/dev/null
  echo "$validator_version" > "$validator_dir/.version"
fi
