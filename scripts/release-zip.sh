#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Zips a release for one platform: the plug-in files given, the platform's install note as
# INSTALL.txt, the licence and the list of third-party software, in one folder of the zip's name:
#   bash scripts/release-zip.sh [--strip STRIP] PLATFORM INSTALL_NOTE FILE...
#       -> out/ToviDrell-<version>-PLATFORM.zip
# --strip names the target's strip program: the shared objects in the zip lose their symbols and
# debug information as the Debian package's do (dh_strip), and keep their machine code.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
strip=""
if [ "${1:-}" = --strip ]; then strip="$2"; shift 2; fi
platform="$1" note="$2"; shift 2
version="$(sed -n 's/^project(ToviDrell VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="ToviDrell-$version-$platform"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name" "$root/out"
cp -R "$@" "$stage/$name/"
if [ -n "$strip" ]; then
  find "$stage/$name" -type f \( -name '*.so' -o -name '*.clap' \) -print0 |
    xargs -0 "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded
fi
cp "$note" "$stage/$name/INSTALL.txt"
cp "$root/LICENSE" "$root/THIRD-PARTY.md" "$stage/$name/"
rm -f "$root/out/$name.zip"
(cd "$stage" && zip -qrXy "$root/out/$name.zip" "$name")
echo "Built out/$name.zip"
