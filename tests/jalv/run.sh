#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The LV2 plug-in in Debian 12's jalv itself, headless on JACK, with Mix 0, 50 and 100 set by
# jalv's own option (tests/jalv/session.sh), each on JACK's transport at 120 BPM:
#
#   bash tests/jalv/run.sh [LV2_BUNDLE [OUTDIR]]
#
# By default the bundle the release build made in build/. At Mix 0 the audio must pass to the bit;
# at Mix 50 and 100 every beat must dip as that Mix does (tests/jack/ramp.py), and at 100 every
# beat must be within 0.01 of the worked example, with no duck where the transport has no beat
# (tests/jack/beats.py). A session in which JACK dropped periods is run again, up to three times,
# and reported as not measured when every try did (exit 2 if nothing else failed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
lv2="${1:-$root/build/ToviDrell_artefacts/Release/LV2/ToviDrell.lv2}"
out="${2:-$root/build/jalv}"
[ -d "$lv2" ] || { echo "no plug-in at $lv2: build first" >&2; exit 1; }
mkdir -p "$out"
source "$here/../jack/sessions.sh"

failed=0 unmeasured=0
results=()
for mix in 0 50 100; do
  echo "== mix $mix"
  dir="$out/mix-$mix" status=0
  measured_session "mix $mix" "$dir" bash "$here/session.sh" "$mix" "$lv2" "$dir" || status=$?
  case $status in
    1) failed=1; results+=("$(printf 'Mix %-4s FAILED: the session did not run' "$mix")"); continue ;;
    2) unmeasured=1; results+=("$(printf 'Mix %-4s not measured: JACK dropped periods in every try' "$mix")"); continue ;;
  esac
  verdict=passed
  /usr/bin/python3 "$here/../jack/ramp.py" "$dir/capture.bin" --mix "$mix" > "$out/mix-$mix.txt" || { verdict=FAILED; failed=1; }
  if [ "$mix" = 100 ]; then
    /usr/bin/python3 "$here/../jack/beats.py" "$dir/capture.bin" --tempo-map 0:120 --worked-example >> "$out/mix-$mix.txt" \
      || { verdict=FAILED; failed=1; }
  fi
  sed -n 's/^Mix/   Mix/p; s/^every sample/   every sample/p; s/^beats: /   the worked example: beats: /p; s/^a duck/   a duck/p' \
    "$out/mix-$mix.txt"
  results+=("$(printf 'Mix %-4s %s' "$mix" "$verdict")")
done

report_sessions "jalv $(dpkg-query -W -f='${Version}' jalv 2>/dev/null)"
