#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The LV2 plug-in in Debian 12's MusE itself, headless, in sessions that tests/muse/session.sh
# names: rolling from a beat at MusE's default division of 384 ticks a quarter and at 1536, from
# between beats, located, stopped and rolled on, re-timed by MusE's tempo map, on a wave track,
# with Mix ramped by MusE's automation lane, and with Mix 37.5 saved by MusE and reopened. Each
# beat is measured on MusE's own beats, where its tempo map puts them on JACK's frames.
#
#   bash tests/muse/run.sh [LV2_BUNDLE [OUTDIR]]
#
# By default the bundle the release build made in build/. Every beat must duck, each at 120 BPM
# within 0.01 of the worked example, each at any tempo starting within a tick of MusE's division
# from where the plug-in's envelope starts it, and no duck may fall where MusE has no beat. MusE
# hosts no VST3 and no CLAP. In the ramp, every beat's dip must lie within 0.01 of what the lane
# gives, read at one offset from the transport's frames (tests/jack/ramp.py), and deepen while the
# lane rises. The saved project must hold Mix 37.5, and every beat before the save and after the
# reopening must dip as Mix 37.5 does.
# JACK runs without real-time scheduling here, so a busy machine makes it drop periods, and a
# capture with a dropped period says nothing of the plug-in: such a session is run again, up to
# three times. When every try dropped periods the session is reported as not measured, and the
# command exits with 2 if nothing else failed (1 when a check failed, 0 when all passed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
lv2="${1:-$root/build/ToviDrell_artefacts/Release/LV2/ToviDrell.lv2}"
out="${2:-$root/build/muse}"
[ -d "$lv2" ] || { echo "no plug-in at $lv2: build first" >&2; exit 1; }
mkdir -p "$out"
source "$here/../jack/sessions.sh"

failed=0 unmeasured=0
results=()
for scenario in from-a-beat ticks1536 between-beats locate pause tempo wave mix-ramp mix-saved; do
  echo "== $scenario"
  dir="$out/$scenario" status=0
  measured_session "$scenario" "$dir" bash "$here/session.sh" "$scenario" "$lv2" "$dir" || status=$?
  case $status in
    1) failed=1; results+=("$(printf '%-14s FAILED: the session did not run' "$scenario")"); continue ;;
    2) unmeasured=1; results+=("$(printf '%-14s not measured: JACK dropped periods in every try' "$scenario")"); continue ;;
  esac

  # MusE's tempo map, from JACK frame 0; a tick of its division, in frames at the slowest tempo.
  map=0:120 tick=63
  [ "$scenario" = tempo ] && map=0:120,192000:90 tick=84
  [ "$scenario" = ticks1536 ] && tick=16
  verdict=passed
  case "$scenario" in
    mix-ramp)
      /usr/bin/python3 "$here/../jack/ramp.py" "$dir/capture.bin" > "$out/$scenario.txt" || { verdict=FAILED; failed=1; }
      sed -n 's/^the lane/   the lane/p; s/^beat .*: .*, not/   &/p' "$out/$scenario.txt" ;;
    mix-saved)
      for capture in saved capture; do
        /usr/bin/python3 "$here/../jack/ramp.py" "$dir/$capture.bin" --mix 37.5 > "$out/$scenario-$capture.txt" \
          || { verdict=FAILED; failed=1; }
        sed -n 's/^Mix/   '"$capture"': Mix/p; s/^beat .*: .*, not/   &/p' "$out/$scenario-$capture.txt"
      done
      if grep -q '<control name="Mix" val="37.5" />' "$dir/saved.med"; then
        echo "   MusE saved Mix 37.5"
      else
        echo "   MusE saved $(grep -o '<control name="Mix"[^>]*>' "$dir/saved.med" || echo 'no Mix')"
        verdict=FAILED failed=1
      fi ;;
    *)
      /usr/bin/python3 "$here/../jack/beats.py" "$dir/capture.bin" --tempo-map "$map" --worked-example --onset-within "$tick" \
        > "$out/$scenario.txt" || { verdict=FAILED; failed=1; }
      sed -n 's/^beats: /   beats: /p; s/^a duck/   a duck/p; s/^a beat/   a beat/p' "$out/$scenario.txt" ;;
  esac
  results+=("$(printf '%-14s %s' "$scenario" "$verdict")")
done

report_sessions "MusE $(dpkg-query -W -f='${Version}' muse 2>/dev/null)"
