#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Exports a rolling Ardour project through the LV2 plug-in and checks the gain it
# applied on each of the eight beats, as a user would hear it.
#   export-through-ardour.sh ARDOUR_LUA BUNDLE.lv2 [ramp|reopen|reopen-without-port]
#   export-through-ardour.sh ARDOUR_LUA MODULE.so ramp|reopen      (the VST3 module's binary)
# With "ramp", Mix is automated in an Ardour lane from 0 to 100 over the eight beats, and each
# beat's dip must deepen as the lane says. With "reopen", Mix is set to 37.5 through Ardour's
# control, the session saved and opened again: the control shows 37.5 and every beat dips as at
# 37.5. "reopen-without-port" reopens it as a session saved before the LV2 plug-in's Mix was a
# port: every beat dips as at 37.5 all the same.
set -euo pipefail
ardour_lua="$1"
mode="${3:-steady}"
case "$2" in
  *.so) format=VST3 bundle="$(cd "$(dirname "$2")/../.." && pwd)" ;;
  *) format=LV2 bundle="$(cd "$2" && pwd)" ;;
esac
[ "$format" = LV2 ] || [ "$mode" != steady ] || { echo "the steady export is the LV2 plug-in's" >&2; exit 2; }
case "$mode" in
  steady) script=export-session.lua ;;
  ramp) script=automate-mix.lua ;;
  reopen) script=reopen-mix.lua ;;
  reopen-without-port) script=reopen-mix.lua; export TOVIDRELL_ARDOUR_WITHOUT_PORT=1 ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ardour finds the plug-in on LV2_PATH and user scripts under its configuration folder. The
# path holds the bundle and the LV2 vocabularies only: an installed copy of the plug-in
# must not stand in for the one under test.
mkdir -p "$work/config/ardour7/scripts" "$work/config/ardour8/scripts" "$work/lv2" "$work/vst3"
[ "$format" = LV2 ] && ln -s "$bundle" "$work/lv2/"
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
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" TOVIDRELL_ARDOUR_SCRIPTS="$here"
export LV2_PATH="$work/lv2" TOVIDRELL_ARDOUR_FORMAT="$format"

# Ardour finds a VST3 module through its scanner's cache, which its GUI fills when it scans; its
# headless tool does not scan, so the scanner is run here, as the GUI runs it.
if [ "$format" = VST3 ]; then
  ln -s "$bundle" "$work/vst3/"
  export VST3_PATH="$work/vst3"
  scanner="$(ls /usr/lib/ardour*/ardour-vst3-scanner | tail -n 1)"
  LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -q -f "$work/vst3/$(basename "$bundle")" \
    || { echo "Ardour's VST3 scanner refused the module" >&2; exit 1; }
fi
export TOVIDRELL_ARDOUR_OUT="$work/out"
mkdir -p "$work/out"

# Ardour's own start-up (engine, session folder) is retried once; the check of the sound is not.
run_ardour() { # PHASE (empty for a script of one run)
  TOVIDRELL_ARDOUR_PHASE="$1" "$ardour_lua" "$here/$script" >>"$work/ardour.log" 2>&1
}
phases=("")
[ "$script" != reopen-mix.lua ] || phases=(save reopen)
for attempt in 1 2; do
  rm -rf "$work/out" && mkdir -p "$work/out" && : >"$work/ardour.log"
  ok=1
  for phase in "${phases[@]}"; do run_ardour "$phase" || { ok=0; break; }; done
  [ $ok = 0 ] || break
  cat "$work/ardour.log"
  [ $attempt = 1 ] || exit 1
  echo "ardour-lua failed; once more"
done

if [ "$mode" != steady ] && [ "$mode" != ramp ]; then
  exec python3 - "$work/ardour.log" "$work/out/reopened.wav" "$mode" <<'PY'
import re, struct, sys, wave

log, wav, mode = sys.argv[1:4]
found = re.search(r"^reopened Mix: ([0-9.]+) of ([0-9.]+) to ([0-9.]+)$", open(log).read(), re.M)
assert found, "the reopened session showed no Mix"
value, lower, upper = map(float, found.groups())
shown = (value - lower) / (upper - lower)
print(f"Ardour's control of Mix after reopening: {100 * shown:g} %")
failures = []
if mode == "reopen" and shown != 0.375:
    failures.append(f"Ardour's control shows {100 * shown:g} %, not 37.5 %")

# What the plug-in does after reopening: every beat dips to 1 - 0.375 ** 0.7 (16-bit: within 0.002).
w = wave.open(wav)
data = w.readframes(w.getnframes())
left = [struct.unpack_from('<h', data, i * 4)[0] / 32768 for i in range(w.getnframes())]
expected = 1 - 0.375 ** 0.7
for beat in range(8):
    low = min(left[beat * 24000 + 480:beat * 24000 + 1440])
    if abs(low - expected) > 0.002:
        failures.append(f"beat {beat}: deepest gain {low:.4f}, not {expected:.4f} (Mix 37.5)")
print("\n".join(failures) if failures else f"every beat dips to {expected:.4f}, as at Mix 37.5")
sys.exit(1 if failures else 0)
PY
fi

if [ "$mode" = ramp ]; then
  grep '^control ' "$work/ardour.log" || true
  exec python3 - "$work/out/ramped.wav" <<'PY'
import struct, sys, wave

w = wave.open(sys.argv[1])
assert w.getframerate() == 48000 and w.getnchannels() == 2 and w.getsampwidth() == 2, "unexpected export format"
n = w.getnframes()
data = w.readframes(n)
left = [struct.unpack_from('<h', data, i * 4)[0] / 32768 for i in range(n)]

# Each beat's deepest point lies in its hold (2 % to 6 % of the beat, frames 480 to 1440 at
# 120 BPM), where the gain is 1 - depth(Mix) and the depth is (Mix / 100) ** 0.7. The lane ramps
# Mix from 0 at frame 0 to 100 at frame 192000; the processor reads Mix once per block, and Ardour
# gives it the lane's value at a point of the block of its own choosing (the LV2 plug-in's at the
# block's start, the VST3 module's later), so the Mix a beat's hold heard is the lane's within one
# of Ardour's 1024-frame periods of the hold.
def depth(mix):
    return (max(mix, 0.0) / 100.0) ** 0.7

failures, deepest = [], []
for beat in range(8):
    start = beat * 24000
    low = min(left[start + 480:start + 1440])
    deepest.append(low)
    lane_at = lambda frame: 100.0 * frame / 192000
    gains = [1 - depth(lane_at(f)) for f in (start + 480 - 1024, start + 1440 + 1024)]
    lo, hi = min(gains) - 0.01, max(gains) + 0.01
    print(f"beat {beat}: deepest gain {low:.4f} (the lane gives {max(gains):.4f} to {min(gains):.4f})")
    if not lo <= low <= hi:
        failures.append(f"beat {beat}: deepest gain {low:.4f}, not within {lo:.4f} to {hi:.4f}")
    if beat > 0 and not low < deepest[beat - 1]:
        failures.append(f"beat {beat}: no deeper than beat {beat - 1}")

print(f"{n} frames exported; {8 - len(failures)} of 8 beats as the lane says" if not failures else "\n".join(failures))
sys.exit(1 if failures else 0)
PY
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
