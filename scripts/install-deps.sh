#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what a fresh Debian 12 machine lacks, for one purpose:
#   bash scripts/install-deps.sh build     build the plug-in and its demo host (the first README command)
#   bash scripts/install-deps.sh package   build the Debian package (scripts/build-package.sh)
#   bash scripts/install-deps.sh windows   cross-build the Windows module and run it under Wine
#   bash scripts/install-deps.sh aarch64   cross-build for 64-bit ARM Linux and run it under qemu
#   bash scripts/install-deps.sh test      everything the test command needs (the default)
# Each purpose includes "build", and "test" includes all. JUCE itself comes with the CMake
# configure step (cmake/FetchJuce.cmake). Idempotent and quiet when all is present.
set -euo pipefail

DEPS_DIR="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}"
purpose="${1:-test}"

# The compiler, Debian's build flags, CMake, the headers the framework compiles against, the image
# libraries the plug-in links instead of the framework's copies, and lilv for the LV2 demo.
BUILD_PACKAGES=(
  build-essential dpkg-dev cmake ninja-build pkg-config ccache git
  libjpeg-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev
  liblilv-dev
)
# Debian's packaging tools.
PACKAGE_PACKAGES=(debhelper fakeroot)
# Debian's MinGW-w64 (the POSIX-threads GCC), Wine to run what it builds, the font the framework
# asks for under Wine, a reader of Windows executables for the checks of the built module, and
# msitools' wixl, which builds the Windows Installer package, and msiinfo, which reads it.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 ttf-bitstream-vera python3-pefile zip wixl msitools
)
# Debian's cross compiler for 64-bit ARM and qemu's user-mode emulator; the arm64 libraries come
# from Debian's arm64 packages, unpacked apart from the machine's own (scripts/aarch64-sysroot.sh).
AARCH64_PACKAGES=(g++-aarch64-linux-gnu gcc-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user)
# Test frameworks, sanitizer runtimes, the virtual display and a tracer of what the X server
# answers, the LV2 test hosts, Ardour, lintian, what lv2lint builds with (it comes from its
# archive), the LV2 hosts that speak no atoms: ffmpeg, lv2file, ecasound, PipeWire, and Qtractor
# and MusE with what their headless sessions are built and measured with (JACK, the ALSA headers,
# NumPy, xdotool to see MusE's "Plugin not found" box).
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils fonts-dejavu-core valgrind python3
  clang libclang-rt-14-dev
  libsuil-dev lv2-dev lilv-utils sordi ardour lintian
  xtrace
  meson libelf-dev
  ffmpeg lv2file ecasound pipewire-bin wireplumber dbus-daemon
  qtractor jackd2 libjack-jackd2-dev libasound2-dev python3-numpy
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

# A pinned source: its archive beside the project, checked by its SHA-256, unpacked into a folder;
# without the archive, the given command fetches it from its official place instead.
shared_deps="$(cd "$(dirname "$0")/.." && pwd)/../shared/deps"
unpack_pinned() {
  local archive="$1" sha256="$2" into="$3"
  shift 3
  if [ -f "$archive" ]; then
    echo "$sha256  $archive" | sha256sum --check --quiet
    tar -xf "$archive" -C "$into"
  else
    "$@"
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows API headers of MinGW-w64 13.0.0 that Debian's release 10 lacks or has too old (the
# newer Direct2D device contexts, UI Automation), laid over Debian's: from the archive beside the
# project, checked by its SHA-256, else from the release's tag.
if [ "$purpose" = windows ] || { [ "$purpose" = test ] && [ ${#WINDOWS_PACKAGES[@]} -gt 0 ]; }; then
  headers_version="13.0.0"
  headers_sha256="b2f2592b5d063eafa74d07fbb04218a6d515fe70fd3214739974d5cd82894d4f"
  headers_dir="$DEPS_DIR/mingw-w64-headers-v$headers_version"
  headers_files=(d2d1.h d2d1_1.h d2d1_1helper.h d2d1_2.h d2d1_2helper.h d2d1_3.h d2d1_3helper.h d2d1effectauthor.h
    d2d1effecthelpers.h d2d1effects.h d2d1effects_1.h d2d1effects_2.h d2d1helper.h d2d1svg.h d2dbasetypes.h dcommon.h
    uiautomation.h uiautomationclient.h uiautomationcore.h uiautomationcoreapi.h)
  headers_stamp="$headers_sha256 ${headers_files[*]}"
  if [ "$(cat "$headers_dir/.stamp" 2>/dev/null)" != "$headers_stamp" ]; then
    echo "Laying MinGW-w64 $headers_version's Direct2D and UI Automation headers over Debian's"
    headers_work="$(mktemp -d)"
    clone_headers() {
      git clone --quiet --depth 1 --branch "v$headers_version" https://git.code.sf.net/p/mingw-w64/mingw-w64 \
        "$headers_work/mingw-w64-v$headers_version"
    }
    unpack_pinned "${TOVIDRELL_MINGW_HEADERS_ARCHIVE:-$shared_deps/mingw-w64-headers-v$headers_version.tar.xz}" \
      "$headers_sha256" "$headers_work" clone_headers
    rm -rf "$headers_dir"
    mkdir -p "$headers_dir"
    for file in "${headers_files[@]}"; do
      cp "$headers_work/mingw-w64-v$headers_version/mingw-w64-headers/include/$file" "$headers_dir/"
    done
    cp -r "$headers_work/mingw-w64-v$headers_version/"{COPYING,COPYING.MinGW-w64,DISCLAIMER,DISCLAIMER.PD} "$headers_dir/"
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

# lv2lint, the LV2 world's checker, built from its pinned source: the archive beside the project
# (checked by its SHA-256), else a clone of its repository at that commit.
lv2lint_commit="ec29cfed3193a89a8091a4c18e22bb36e6b43b24"
lv2lint_sha256="d3692fd6ff765c60a203454843e98c4b0256ab84841c7131fcf7f073ab49c75c"
lv2lint_dir="$DEPS_DIR/lv2lint-${lv2lint_commit:0:7}"
# GCC 12 needs limits.h before its sources. Its "wrap" and "ptrace" tests call the plug-in in a
# child made with clone(), which never ends while a thread the plug-in started lives on (the
# framework's message thread): without them lv2lint calls the plug-in in its own process, where
# its real-time checks still see every lock and allocation of a run. The ELF and X11 tests are
# what it checks binaries and UIs with.
lv2lint_cflags="-include limits.h -UENABLE_WRAP_TESTS -UENABLE_PTRACE_TESTS"
lv2lint_stamp="$lv2lint_commit $lv2lint_cflags"
if [ "$(cat "$lv2lint_dir/.stamp" 2>/dev/null)" != "$lv2lint_stamp" ]; then
  echo "Building lv2lint ${lv2lint_commit:0:7}"
  lv2lint_work="$(mktemp -d)"
  clone_lv2lint() {
    git clone --quiet https://github.com/amsynth/lv2lint "$lv2lint_work/lv2lint-${lv2lint_commit:0:7}"
    git -C "$lv2lint_work/lv2lint-${lv2lint_commit:0:7}" checkout --quiet "$lv2lint_commit"
  }
  unpack_pinned "${TOVIDRELL_LV2LINT_ARCHIVE:-$shared_deps/lv2lint-${lv2lint_commit:0:7}.tar.xz}" \
    "$lv2lint_sha256" "$lv2lint_work" clone_lv2lint
  CFLAGS="$lv2lint_cflags" meson setup --prefix "$lv2lint_dir" -Delf-tests=enabled -Dx11-tests=enabled \
    "$lv2lint_work/build" "$lv2lint_work/lv2lint-${lv2lint_commit:0:7}" >/dev/null
  ninja -C "$lv2lint_work/build" install >/dev/null
  echo "$lv2lint_stamp" > "$lv2lint_dir/.stamp"
  rm -rf "$lv2lint_work"
fi
