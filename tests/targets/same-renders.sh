#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Renders through another target's plug-ins (Windows under Wine, 64-bit ARM Linux under qemu:
# the build's emulator in TOVIDRELL_EMULATOR, as CTest gives it) and through the Linux x86_64
# ones natively: each pair of files must be the same, byte for byte (32-bit float samples). The
# takes are the README's demo and, at Mix 25, 33.3, 50, 75 and 100 %, transports that start
# between beats at tempos whose beats fall between samples.
#   tests/targets/same-renders.sh RENDER VST3_BINARY CLAP LV2_BUNDLE|- LINUX_BUILD_DIR
# LV2_BUNDLE is - for a target without LV2 (Windows).
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 RENDER VST3_BINARY CLAP LV2_BUNDLE|- LINUX_BUILD_DIR" >&2; exit 2; }
render="$1" vst3="$2" clap="$3" lv2="$4" linux="$5"
linux_render="$linux/tools/tovidrell-render"
artefacts="$linux/ToviDrell_artefacts/Release"
[ -x "$linux_render" ] || { echo "no Linux render tool in $linux: build it first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
read -r -a emulator <<< "${TOVIDRELL_EMULATOR:-}"

takes=("demo:" "mix25:--mix 25 --tempo 97.3 --from 1.37" "mix33:--mix 33.3 --tempo 97.3 --from 1.37"
       "mix50:--mix 50 --tempo 133.7 --from 0.61" "mix75:--mix 75 --tempo 97.3 --from 1.37"
       "mix100:--mix 100 --tempo 61.9 --from 2.93")
# name|target's plug-in|Linux x86_64 one: a Windows path holds colons.
formats=("vst3|$vst3|$artefacts/VST3/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so"
         "clap|$clap|$artefacts/CLAP/ToviDrell.clap")
[ "$lv2" = - ] || formats+=("lv2|$lv2|$artefacts/LV2/ToviDrell.lv2")

failed=0
for format in "${formats[@]}"; do
  IFS='|' read -r name target_plugin linux_plugin <<< "$format"
  option=()
  [ "$name" = vst3 ] || option=("--$name")
  for take in "${takes[@]}"; do
    label="${take%%:*}"
    read -r -a arguments <<< "${take#*:}"
    out="$work/$name-$label"
    "${emulator[@]}" "$render" "${arguments[@]}" "${option[@]}" "$target_plugin" "$out-target.wav" > "$out-target.log" 2>&1 ||
      { cat "$out-target.log"; echo "$name, $label: the target's render failed" >&2; failed=1; continue; }
    "$linux_render" "${arguments[@]}" "${option[@]}" "$linux_plugin" "$out-linux.wav" > /dev/null
    if cmp -s "$out-target.wav" "$out-linux.wav"; then
      echo "$name, $label: the same, byte for byte ($(stat -c %s "$out-linux.wav") bytes)"
    else
      echo "$name, $label: the renders differ, $(cmp -l "$out-target.wav" "$out-linux.wav" | wc -l) bytes of $(stat -c %s "$out-linux.wav")" >&2
      failed=1
    fi
  done
done
exit $failed
