#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The package alone on a minimal Debian 12: debootstraps a minbase root (once; kept in
# ROOT_DIR, default out/minimal-root), installs the package there with apt-get, and runs the
# project's hosts inside it against the installed plug-ins: the editor opened in an X window
# and the demo render through the VST3 module and the LV2 plug-in. Needs root, the network
# (Debian's mirror) and an X server in DISPLAY:
#   sudo bash tests/package/test-minimal-root.sh out/tovidrell_1.0.2-1_amd64.deb build
# The editor test's host needs nothing the package does not bring; the render host also needs
# lilv, which is installed after the editor has been checked with the package alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="$(cd "$2" && pwd)"
target="${ROOT_DIR:-$root/out/minimal-root}"
[ "$(id -u)" -eq 0 ] || { echo "run as root: debootstrap and chroot need it" >&2; exit 1; }

if [ ! -x "$target/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
  debootstrap --variant=minbase bookworm "$target" http://deb.debian.org/debian
fi
cp /etc/resolv.conf "$target/etc/resolv.conf"

mounts=()
mount_into() { mkdir -p "$target$1"; mount --bind "$1" "$target$1"; mounts+=("$target$1"); }
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[$i]}" || true; done
  chroot "$target" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tovidrell liblilv-0-0 >/dev/null 2>&1 || true
  chroot "$target" env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q >/dev/null 2>&1 || true
}
trap cleanup EXIT
mount_into /proc
mount_into /tmp/.X11-unix
# The hosts run from the build tree, at the path they were built for (the editor test calls
# the snapshot tool by its path there).
mount_into "$build"

in_root() { chroot "$target" env DISPLAY="$DISPLAY" HOME=/root "$@"; }

cp "$deb" "$target/tmp/"
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")"

module=/usr/lib/vst3/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so

echo "--- the VST3 editor in a window, with only the package's dependencies installed"
in_root env TOVIDRELL_MODULE="$module" "$build/tests/editor_host_tests"
echo "--- the demo through the VST3 module and the LV2 plug-in (the render host's lilv added)"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends liblilv-0-0 >/dev/null
in_root "$build/tools/tovidrell-render" "$module" /tmp/demo.wav
in_root "$build/tools/tovidrell-render" --lv2 /usr/lib/lv2/ToviDrell.lv2 /tmp/demo-lv2.wav
echo "the package alone loads, sounds and opens its editor on a minimal Debian 12"
