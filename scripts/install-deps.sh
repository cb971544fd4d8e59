#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what a fresh Debian 12 machine lacks, for one purpose:
#   bash scripts/install-deps.sh build     build the plug-in and its demo host (the first README command)
#   bash scripts/install-deps.sh package   build the Debian package (scripts/build-package.sh)
#   bash scripts/install-deps.sh windows   cross-build the Windows module and run it under Wine
#   bash scripts/install-deps.sh aarch64   cross-build for 64-bit ARM Linux and run it under qemu
#   bash scripts/install-deps.sh test      everything the test command needs (the default)
# Each purpose includes "build", and "test" includes all. JUCE comes from Debian's packages of it,
# unpacked beside the other set-up products. Idempotent and quiet when all is present.
set -euo pipefail

DEPS_DIR="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}"
purpose="${1:-test}"

# The compiler, Debian's build flags, CMake, the headers the framework compiles against, the image
# libraries the plug-in links instead of the framework's copies, lilv for the LV2 demo, and
# dpf-source for the CLAP headers it ships, which the CLAP and the project's CLAP host build on.
BUILD_PACKAGES=(
  build-essential dpkg-dev cmake ninja-build pkg-config ccache git
  libjpeg-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev libxi-dev
  liblilv-dev dpf-source
)
# Debian's packaging tools.
PACKAGE_PACKAGES=(debhelper fakeroot)
# Debian's MinGW-w64 (the POSIX-threads GCC), Wine to run what it builds, the font the framework
# asks for under Wine, a reader of Windows executables for the checks of the built module, and
# msitools' wixl, which builds the Windows Installer package, and msiinfo, which reads it; and
# Debian's zlib built for MinGW-w64, which the framework links instead of a copy of its own.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 ttf-bitstream-vera python3-pefile zip wixl msitools libz-mingw-w64-dev
)
# Debian's cross compiler for 64-bit ARM and qemu's user-mode emulator; the arm64 libraries come
# from Debian's arm64 packages, unpacked apart from the machine's own (scripts/aarch64-sysroot.sh).
AARCH64_PACKAGES=(g++-aarch64-linux-gnu gcc-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user)
# Test frameworks, sanitizer runtimes, the virtual display and a tracer of what the X server
# answers, the LV2 test hosts, Ardour, lintian, the LV2 hosts that speak no atoms (ffmpeg, lv2file,
# ecasound, GStreamer, PipeWire), Qtractor, MusE and jalv with what their headless sessions on JACK
# are built and measured with (JACK, the ALSA headers, NumPy, xmllint to read the sessions Qtractor
# saves, xdotool to see MusE's "Plugin not found" box), and stress-ng for the load script
# (scripts/load-test.sh).
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils fonts-dejavu-core valgrind python3
  clang libclang-rt-14-dev
  libsuil-dev lv2-dev lilv-utils sordi ardour lintian
  xtrace
  ffmpeg lv2file ecasound pipewire-bin wireplumber dbus-daemon gstreamer1.0-tools gstreamer1.0-plugins-bad
  qtractor libxml2-utils jackd2 libjack-jackd2-dev libasound2-dev python3-numpy stress-ng jalv
  muse xdotool
)

# The Windows and 64-bit ARM builds are cross builds from x86_64: on another machine (an arm64
# runner) the tests are the native ones alone.
if [ "$(dpkg --print-architecture)" != amd64 ] && [ "$purpose" = test ]; then
  WINDOWS_PACKAGES=() AARCH64_PACKAGES=()
fi

case "$purpose" in
  build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  package) PACKAGES=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}") ;;
  windows) PACKAGES=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}") ;;
  aarch64) PACKAGES=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${AARCH64_PACKAGES[@]}") ;;
  test) PACKAGES=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${AARCH64_PACKAGES[@]}"
                  "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [build|package|windows|aarch64|test]" >&2; exit 2 ;;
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

# Debian packages of a newer Debian release, pinned by version and SHA-256, unpacked into a
# folder of their own (nothing is installed into the system): from the copy beside the project
# (../shared/deps) when it is there, else downloaded by name and version from Debian's archive
# through a source list of the set-up's own, which leaves the system's lists as they are.
shared_deps="$(cd "$(dirname "$0")/.." && pwd)/../shared/deps"
pinned_suite_lists() {
  local apt_dir="$DEPS_DIR/apt-unstable"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  echo "deb http://deb.debian.org/debian unstable main" > "$apt_dir/sources.list"
  pinned_apt=(apt-get -qq -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o APT::Architecture=amd64)
  [ -n "$(ls "$apt_dir/lists" 2>/dev/null | grep -v partial)" ] || "${pinned_apt[@]}" update
}
pinned_deb() {
  local package="$1" version="$2" arch="$3" sha256="$4" into="$5"
  local file="${package}_${version}_${arch}.deb" found=""
  if [ -f "$shared_deps/$file" ]; then
    found="$shared_deps/$file"
  else
    echo "Downloading $package $version from Debian's archive"
    pinned_suite_lists
    mkdir -p "$DEPS_DIR/debs"
    if ! (cd "$DEPS_DIR/debs" && "${pinned_apt[@]}" download "$package=$version" 2>/dev/null); then
      echo "$package $version is no longer in Debian's archive: put $file (SHA-256 $sha256) in $shared_deps" >&2
      exit 1
    fi
    found="$DEPS_DIR/debs/$(ls "$DEPS_DIR/debs" | grep -F "${package}_" | grep -F "_${arch}.deb" | head -n 1)"
  fi
  if ! echo "$sha256  $found" | sha256sum --check --quiet; then
    echo "$found is not the pinned $package $version (SHA-256 $sha256)" >&2
    exit 1
  fi
  dpkg-deb -x "$found" "$into"
}

# JUCE, as Debian's juce-modules-source packages it: the modules and the CMake support files.
juce_version="9.0.4+ds-1"
juce_dir="$DEPS_DIR/juce-$juce_version"
juce_stamp="$juce_version 1"
if [ "$(cat "$juce_dir/.stamp" 2>/dev/null)" != "$juce_stamp" ]; then
  echo "Unpacking Debian's JUCE $juce_version"
  rm -rf "$juce_dir"
  mkdir -p "$juce_dir"
  pinned_deb juce-modules-source-data "$juce_version" all 414b839f43f9f8ac5c373c5b626580abebf92d482daa25e5654403e544b07373 "$juce_dir"
  pinned_deb juce-modules-source "$juce_version" amd64 98fdae43ed32890ac381329b55b6e9f5bf5dbf72facd6c1c8ae4b40f8b67334d "$juce_dir"
  echo "$juce_stamp" > "$juce_dir/.stamp"
fi

# The Windows API headers of MinGW-w64 14.0.0 that Debian 12's MinGW-w64 lacks or has too old (the
# newer Direct2D device contexts, UI Automation), laid over Debian's: from Debian's own 14.0.0 packages.
if [ "$purpose" = windows ] || { [ "$purpose" = test ] && [ ${#WINDOWS_PACKAGES[@]} -gt 0 ]; }; then
  headers_version="14.0.0-1"
  headers_dir="$DEPS_DIR/mingw-w64-headers-$headers_version"
  headers_files=(d2d1.h d2d1_1.h d2d1_1helper.h d2d1_2.h d2d1_2helper.h d2d1_3.h d2d1_3helper.h d2d1effectauthor.h
    d2d1effecthelpers.h d2d1effects.h d2d1effects_1.h d2d1effects_2.h d2d1helper.h d2d1svg.h d2dbasetypes.h dcommon.h
    uiautomation.h uiautomationclient.h uiautomationcore.h uiautomationcoreapi.h)
  headers_stamp="$headers_version ${headers_files[*]}"
  if [ "$(cat "$headers_dir/.stamp" 2>/dev/null)" != "$headers_stamp" ]; then
    echo "Laying MinGW-w64 $headers_version's Direct2D and UI Automation headers over Debian's"
    headers_work="$(mktemp -d)"
    pinned_deb mingw-w64-common "$headers_version" all 65a8c1261144617234f9b490d354e0a04f21649fe10c451a02fb0dc4d5db7b4d "$headers_work"
    rm -rf "$headers_dir"
    mkdir -p "$headers_dir"
    for file in "${headers_files[@]}"; do
      cp "$headers_work/usr/share/mingw-w64/include/$file" "$headers_dir/"
    done
    cp "$headers_work/usr/share/doc/mingw-w64-common/copyright" "$headers_dir/"
    echo "$headers_stamp" > "$headers_dir/.stamp"
    rm -rf "$headers_work"
  fi
fi

if [ "$purpose" = aarch64 ] || { [ "$purpose" = test ] && [ ${#AARCH64_PACKAGES[@]} -gt 0 ]; }; then
  bash "$(dirname "$0")/aarch64-sysroot.sh" "$DEPS_DIR/aarch64-sysroot"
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
