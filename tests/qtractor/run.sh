#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The plug-in in Debian 12's Qtractor itself, headless: the LV2 plug-in and the CLAP, each on
# Qtractor's beats (its metronome's clicks) in five sessions (tests/qtractor/session.sh names
# them: rolling from a beat and from between beats, located, stopped and rolled on, re-timed, and
# with Mix ramped by Qtractor's automation curve, and with Mix 37.5 saved by Qtractor and
# reopened).
#
#   bash tests/qtractor/run.sh [LV2_BUNDLE CLAP_FILE [OUTDIR]]
#
# By default the bundle and the CLAP the release build made in build/. Each beat of the LV2
# plug-in must be within 0.01 of the CLAP's beats of the same length in the same session (the
# CLAP gets the exact position in every period), every beat of 120 BPM within 0.01 of the
# worked example in both formats, and no duck may fall where Qtractor has no beat. In the ramp,
# every beat's dip in each format must lie within 0.01 of what the curve gives, read at one offset
# from the transport's frames (tests/jack/ramp.py), and deepen while the curve rises. The saved
# session must hold Mix 37.5, and every beat before the save and after the reopening dip as Mix
# 37.5 does.
# JACK runs without real-time scheduling here, so a busy machine makes it drop periods, and a
# capture with a dropped period says nothing of the plug-in: such a session is run again, up to
# three times. When every try dropped periods the session is reported as not measured, and the
# command exits with 2 if nothing else failed (1 when a check failed, 0 when all passed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
lv2="${1:-$root/build/ToviDrell_artefacts/Release/LV2/ToviDrell.lv2}"
clap="${2:-$root/build/ToviDrell_artefacts/Release/CLAP/ToviDrell.clap}"
out="${3:-$root/build/qtractor}"
[ -d "$lv2" ] && [ -f "$clap" ] || { echo "no plug-in at $lv2 and $clap: build first" >&2; exit 1; }
mkdir -p "$out"

source "$here/../jack/sessions.sh"

capture() {
  measured_session "$1 ($2)" "$out/$1-$2" bash "$here/session.sh" "$1" "$2" "$3" "$out/$1-$2"
}

# One comparison of a scenario's captures (beats.py's arguments after the name); a failure marks
# the scenario and the run.
check() {
  local name="$1"; shift
  /usr/bin/python3 "$here/../jack/beats.py" "$@" > "$out/$scenario-$name.txt" || { verdict=FAILED; failed=1; }
  sed -n 's/^beats: /   '"$name"': beats: /p; s/^a duck/   '"$name"': a duck/p' "$out/$scenario-$name.txt"
}

failed=0 unmeasured=0
results=()
# One format's capture against Mix: ramp.py's arguments after the capture. Qtractor starts its
# curves a moment after its transport starts, so the roll's first beat is not held to the curve.
check_mix() {
  local format="$1" capture="$2"; shift 2
  /usr/bin/python3 "$here/../jack/ramp.py" "$out/$scenario-$format/$capture" "$@" > "$out/$scenario-$format-${capture%.bin}.txt" \
    || { verdict=FAILED; failed=1; }
  sed -n 's/^the lane/   '"$format"': the curve/p; s/^Mix/   '"$format ${capture%.bin}"': Mix/p' "$out/$scenario-$format-${capture%.bin}.txt"
}

# The Mix in the session Qtractor saved: the LV2 plug-in's port value, the CLAP's state (its bytes
# compressed by Qt's qCompress, in a config: Qtractor drops a CLAP parameter's stored value).
check_saved() {
  /usr/bin/python3 - "$out/$scenario-$1/saved.qtr" "$1" <<'PY' || { verdict=FAILED; failed=1; }
import base64, sys, zlib
import xml.etree.ElementTree as ElementTree
# Qt writes an element's attributes in an order of its own in each run: read the XML.
plugin, fmt = ElementTree.parse(sys.argv[1]).find(".//plugin"), sys.argv[2]
if fmt == "lv2":
    port = [p.text for p in plugin.iter("param") if p.get("name") == "Mix" and p.get("index") == "9"]
    assert port and float(port[0]) == 37.5, f"Qtractor saved the Mix port at {port}"
else:
    config = [c.text for c in plugin.iter("config") if c.get("key") == "state"]
    state = zlib.decompress(base64.b64decode("".join(config[0].split()))[4:]) if config else b""
    assert b'<PARAM id="mix" value="37.5"/>' in state, f"Qtractor saved the state {state!r}"
print(f"   {fmt}: Qtractor saved Mix 37.5")
PY
}

for scenario in from-a-beat between-beats locate pause tempo mix-ramp mix-saved; do
  echo "== $scenario"
  status=0
  capture "$scenario" clap "$clap" || status=$?
  [ $status -eq 0 ] && { capture "$scenario" lv2 "$lv2" || status=$?; }
  if [ $status -eq 2 ]; then
    unmeasured=1
    results+=("$(printf '%-14s not measured: JACK dropped periods in every try' "$scenario")")
    continue
  fi
  [ $status -eq 0 ] || { failed=1; results+=("$(printf '%-14s FAILED: the session did not run' "$scenario")"); continue; }

  verdict=passed
  case "$scenario" in
    mix-ramp)
      check_mix lv2 capture.bin --skip 1
      check_mix clap capture.bin --skip 1 ;;
    mix-saved)
      for format in lv2 clap; do
        check_mix "$format" saved.bin --mix 37.5
        check_saved "$format"
        check_mix "$format" capture.bin --mix 37.5
      done ;;
    *)
      check "LV2 against the CLAP" "$out/$scenario-lv2/capture.bin" --against "$out/$scenario-clap/capture.bin"
      check "LV2 against the worked example" "$out/$scenario-lv2/capture.bin" --worked-example
      check "CLAP against the worked example" "$out/$scenario-clap/capture.bin" --worked-example ;;
  esac
  results+=("$(printf '%-14s %s' "$scenario" "$verdict")")
done

report_sessions "Qtractor $(dpkg-query -W -f='${Version}' qtractor 2>/dev/null)"
