#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The README's first command and its undoing, into throw-away folders in place of ~/.vst3,
# ~/.lv2 and ~/.clap: build-and-install.sh installs the two bundles and the CLAP and renders the
# demo through each, with the same printed gains, and uninstall.sh removes them again.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export VST3_INSTALL_DIR="$home/.vst3" LV2_INSTALL_DIR="$home/.lv2" CLAP_INSTALL_DIR="$home/.clap"

rm -f out/tovidrell-demo.wav out/tovidrell-demo-lv2.wav out/tovidrell-demo-clap.wav
bash scripts/build-and-install.sh | tee "$home/install.log"
test -f "$VST3_INSTALL_DIR/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so"
test -f "$LV2_INSTALL_DIR/ToviDrell.lv2/manifest.ttl"
test -f "$CLAP_INSTALL_DIR/ToviDrell.clap"
test -s out/tovidrell-demo.wav && test -s out/tovidrell-demo-lv2.wav && test -s out/tovidrell-demo-clap.wav

# Three renders, nine moments each: every format printed the same gains.
gains="$home/gains"
grep -E 'gain [0-9.]+$' "$home/install.log" > "$gains"
[ "$(wc -l < "$gains")" -eq 27 ] || { echo "expected 27 printed gains" >&2; exit 1; }
for format in 1 2; do
  if ! diff <(sed -n '1,9p' "$gains") <(sed -n "$((format * 9 + 1)),$((format * 9 + 9))p" "$gains"); then
    echo "the formats printed different gains" >&2
    exit 1
  fi
done

bash scripts/uninstall.sh
for path in "$VST3_INSTALL_DIR" "$LV2_INSTALL_DIR" "$CLAP_INSTALL_DIR"; do
  if [ -e "$path" ]; then
    echo "uninstall.sh left $path behind:" >&2
    find "$path" >&2
    exit 1
  fi
done
echo "installed, rendered through each format with the same gains, and removed without a trace"
