#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The plug-in in Debian 12's Qtractor itself, headless: the LV2 plug-in and the CLAP, each on
# Qtractor's beats (its metronome's clicks) in five sessions (tests/qtractor/session.sh names
# them: rolling from a beat and from between beats, located, stopped and rolled on, re-timed).
#
#   bash tests/qtractor/run.sh [LV2_BUNDLE CLAP_FILE [OUTDIR]]
#
# By default the bundle and the CLAP the release build made in build/. Each beat of the LV2
# plug-in must be within 0.01 of the CLAP's beats of the same length in the same session (the
# CLAP gets the exact position in every period), every beat of 120 BPM within 0.01 of the
# worked example in both formats, and no duck may fall where Qtractor has no beat.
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
for scenario in from-a-beat between-beats locate pause tempo; do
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
  check "LV2 against the CLAP" "$out/$scenario-lv2/capture.bin" --against "$out/$scenario-clap/capture.bin"
  check "LV2 against the worked example" "$out/$scenario-lv2/capture.bin" --worked-example
  check "CLAP against the worked example" "$out/$scenario-clap/capture.bin" --worked-example
  results+=("$(printf '%-14s %s' "$scenario" "$verdict")")
done

report_sessions "Qtractor $(dpkg-query -W -f='${Version}' qtractor 2>/dev/null)"
