#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Exports a rolling Ardour project through the LV2 plug-in and checks the gain it
# applied on each of the eight beats, as a user would hear it.
#   export-through-ardour.sh ARDOUR_LUA BUNDLE.lv2
set -euo pipefail
ardour_lua="$1"
bundle="$(cd "$2" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ardour finds the plug-in on LV2_PATH and user scripts under its configuration folder. The
# path holds the bundle and the LV2 vocabularies only: an installed copy of the plug-in
# must not stand in for the one under test.
mkdir -p "$work/config/ardour7/scripts" "$work/config/ardour8/scripts" "$work/lv2"
ln -s "$bundle" "$work/lv2/"
# (the rule of lv2host::vocabularyBundles: a vocabulary's version or an ontology, no plug-in)
for vocabulary in /usr/lib/lv2/*.lv2; do
  manifest="$vocabulary/manifest.ttl"
  if grep -qE 'minorVersion|owl:Ontology|owl#Ontology>' "$manifest" 2>/dev/null \
     && ! grep -qE 'lv2:Plugin|lv2core#Plugin>' "$manifest"; then
    ln -s "$vocabulary" "$work/lv2/"
  fi
done
cp "$here/ones.lua" "$work/config/ardour7/scripts/"
cp "$here/ones.lua" "$work/config/ardour8/scripts/"
export XDG_CONFIG_HOME="$work/config"
export LV2_PATH="$work/lv2"
export TOVIDRELL_ARDOUR_OUT="$work/out"
mkdir -p "$work/out"

# Ardour's own start-up (engine, session folder) is retried once; the check of the sound is not.
if ! "$ardour_lua" "$here/export-session.lua" >"$work/ardour.log" 2>&1; then
  cat "$work/ardour.log"
  echo "ardour-lua failed; once more"
  rm -rf "$work/out" && mkdir -p "$work/out"
  "$ardour_lua" "$here/export-session.lua" >"$work/ardour.log" 2>&1 || { cat "$work/ardour.log"; exit 1; }
fi

python3 - "$work/out/ducked.wav" <<'PY'
import struct, sys, wave

w = wave.open(sys.argv[1])
assert w.getframerate() == 48000 and w.getnchannels() == 2 and w.getsampwidth() == 2, "unexpected export format"
n = w.getnframes()
data = w.readframes(n)
left = [struct.unpack_from('<h', data, i * 4)[0] / 32768 for i in range(n)]

# The worked example's gains after each beat (16-bit export: within 0.002).
expected = [(240, 0.855), (480, 0.401), (718, 0.0), (1439, 0.0), (2400, 0.161), (4800, 0.532),
            (9600, 0.855), (14400, 0.955), (23999, 0.996)]
failures = []
for beat in range(8):
    for offset, gain in expected:
        got = left[beat * 24000 + offset]
        if abs(got - gain) > 0.002:
            failures.append(f"beat {beat}, sample {offset}: gain {got:.4f}, expected {gain}")

print(f"{n} frames exported; {8 * len(expected) - len(failures)} of {8 * len(expected)} points as expected")
for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
PY
