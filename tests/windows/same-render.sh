#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The README's demo through the Windows VST3 module and CLAP under Wine, and through the Linux
# ones natively: each pair of files must be the same, byte for byte (32-bit float samples).
#   tests/windows/same-render.sh RENDER.exe MODULE.vst3 PLUGIN.clap LINUX_BUILD_DIR
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 RENDER.exe MODULE.vst3 PLUGIN.clap LINUX_BUILD_DIR" >&2; exit 2; }
render="$1" vst3="$2" clap="$3" linux="$4"
linux_render="$linux/tools/tovidrell-render"
artefacts="$linux/ToviDrell_artefacts/Release"
[ -x "$linux_render" ] || { echo "no Linux render tool in $linux: build it first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$(dirname "$render")/../wine-prefix}"

wine "$render" "$vst3" "$work/windows-vst3.wav" > "$work/windows-vst3.log" 2>&1
"$linux_render" "$artefacts/VST3/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so" "$work/linux-vst3.wav" > /dev/null
wine "$render" --clap "$clap" "$work/windows-clap.wav" > "$work/windows-clap.log" 2>&1
"$linux_render" --clap "$artefacts/CLAP/ToviDrell.clap" "$work/linux-clap.wav" > /dev/null

failed=0
for format in vst3 clap; do
  if cmp "$work/windows-$format.wav" "$work/linux-$format.wav"; then
    echo "$format: the Windows render is the Linux one, byte for byte ($(stat -c %s "$work/linux-$format.wav") bytes)"
  else
    cat "$work/windows-$format.log"
    failed=1
  fi
done
exit $failed
