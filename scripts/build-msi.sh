#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds ToviDrell's Windows Installer package from the Windows build's VST3 bundle and CLAP
# (scripts/build-windows.sh makes them and calls this), with Debian's wixl:
#   bash scripts/build-msi.sh [VERSION [OUT.msi]]   -> out/ToviDrell-<version>-windows-x64.msi
# VERSION is the project's by default; another one is for testing upgrades only.
# packaging/windows-installer.py says what the package holds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
version="${1:-$(sed -n 's/^project(ToviDrell VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}"
out="$(realpath -m "${2:-$root/out/ToviDrell-$version-windows-x64.msi}")"
artefacts="$root/build-windows/ToviDrell_artefacts/Release"
[ -f "$artefacts/CLAP/ToviDrell.clap" ] || { echo "no Windows build in build-windows/: scripts/build-windows.sh" >&2; exit 1; }
command -v wixl > /dev/null || { echo "wixl is not installed (scripts/install-deps.sh windows)" >&2; exit 1; }

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp -R "$artefacts/VST3/ToviDrell.vst3" "$artefacts/CLAP/ToviDrell.clap" "$stage/"
mkdir "$stage/docs"
cp "$root/LICENSE" "$root/THIRD-PARTY.md" "$stage/docs/"
cp "$root/packaging/INSTALL-Windows.txt" "$stage/docs/INSTALL.txt"
# wixl takes each file's source as a path from the folder it runs in.
cd "$stage"
/usr/bin/python3 "$root/packaging/windows-installer.py" "$version" ToviDrell.vst3 ToviDrell.clap docs > ToviDrell.wxs
mkdir -p "$(dirname "$out")"
rm -f "$out"
wixl -a x64 -o "$out" ToviDrell.wxs
echo "Built $out"
