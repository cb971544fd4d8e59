#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Unpacks Debian 12's arm64 packages that the 64-bit ARM build compiles, links and runs with into
# a folder of their own, with an apt of their own (its lists, cache and an empty list of what is
# installed), so that the machine's own packages are neither added to nor upgraded:
#   bash scripts/aarch64-sysroot.sh DIR
# DIR/root is the system root the cross compiler and qemu-aarch64 are given, DIR/dpkg a dpkg
# database of the packages in it (for dpkg-query --admindir). Quick when DIR
# already holds the same packages; delete DIR/.stamp to follow a Debian point release.
set -euo pipefail
dir="$(realpath -m "$1")"

# The plug-in's headers and libraries (as the amd64 build takes them), lilv and suil for the
# project's LV2 hosts and tests, the C++ runtime the programs run with, and lv2file, a Debian LV2
# host that runs under the emulator on the arm64 plug-in.
packages=(
  libc6-dev libstdc++6
  libfreetype-dev libfontconfig-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxi-dev
  libjpeg-dev libpng-dev zlib1g-dev
  liblilv-dev libsuil-dev lv2-dev
  lv2file
)
# Made again when this script, the machine's Debian release or the list changes.
stamp="$(sha256sum < "$0" | cut -c 1-16) $(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release) ${packages[*]}"
[ "$(cat "$dir/.stamp" 2>/dev/null)" = "$stamp" ] && exit 0

root="$dir/root" admin="$dir/dpkg" apt_dir="$dir/apt"
echo "Unpacking Debian's arm64 packages into $root"
rm -rf "$root" "$admin" "$apt_dir/cache"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/preferences.d" "$root" "$admin/info" "$admin/updates"
: > "$apt_dir/status"
apt_options=(
  -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
  -o "Dir::Cache=$apt_dir/cache" -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d"
  -o "APT::Architecture=arm64" -o "APT::Architectures::=arm64" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)" # the folder is this user's
)
apt-get "${apt_options[@]}" update -qq
apt-get "${apt_options[@]}" install -y -qq --download-only --no-install-recommends "${packages[@]}" >/dev/null
# A dpkg database of what lies where in the root (DIR/dpkg), for dpkg-query and dpkg-shlibdeps
# (--admindir): the arm64 package's dependencies come from the packages' own shlibs and symbols.
: > "$admin/status"
echo arm64 > "$admin/arch"
echo 1 > "$admin/info/format" # names of the form PACKAGE:ARCH
control="$(mktemp -d)"
for deb in "$apt_dir"/cache/archives/*.deb; do
  dpkg-deb -x "$deb" "$root"
  name="$(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] && name="$name:$(dpkg-deb -f "$deb" Architecture)"
  { dpkg-deb -f "$deb"; echo "Status: install ok installed"; echo; } >> "$admin/status"
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./*|/|' -e 's|/$||' -e '/^$/d' -e "s|^|$root|" > "$admin/info/$name.list"
  rm -rf "$control" && mkdir -p "$control"
  dpkg-deb -e "$deb" "$control"
  for file in shlibs symbols; do
    [ ! -f "$control/$file" ] || cp "$control/$file" "$admin/info/$name.$file"
  done
done
rm -rf "$control"

# Links to absolute paths would leave the root for the machine's own files.
find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  target="$(readlink "$link")"
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
done
rm -rf "$apt_dir/cache"
echo "$(dpkg-query --admindir="$admin" -W | wc -l) packages unpacked"
echo "$stamp" > "$dir/.stamp"
