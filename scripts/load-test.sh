#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The test house under load, apart from the README's test command: the phases that start real
# hosts and servers run twice at once, in two build trees, beside a load on every core
# (stress-ng), as on a developer's busy machine. They are Qtractor, MusE, jalv, and the release
# tests that start Ardour, PipeWire or an X server of their own.
#
#   bash scripts/load-test.sh [RUNS]
#
# RUNS (1 by default) runs one after another. build/ must hold a release tree with the tests (the
# README's test command makes one); build-load/ is configured and built beside it the same way,
# from the compiler cache. Each run prints one line per copy and phase; the script exits 1 when a
# phase failed in either copy. A Qtractor, MusE or jalv session that JACK dropped periods in every
# try is reported "not measured", as in the test command, which is no failure: the load makes JACK
# drop periods, and the sessions must then try again, not fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
runs="${1:-1}"
[ -f build/CTestTestfile.cmake ] || { echo "no release tree with tests in build/: run the README's test command first" >&2; exit 1; }

bash scripts/install-deps.sh test
if [ ! -f build-load/CTestTestfile.cmake ]; then
  bash scripts/configure-release.sh build-load -DTOVIDRELL_BUILD_TESTS=ON -DTOVIDRELL_BUILD_BENCHMARKS=OFF
fi
cmake --build build
cmake --build build-load

# The release tests that start a host or a server of their own, by name.
servers='InArdour\.|Lv2RealHosts\.EachRuns|BareServer\.|DroppedDisplay\.'

copy() { # TREE RUN: the phases in that tree, their verdicts in TREE/load/RUN/verdicts
  local tree="$1" out="$1/load/$2" artefacts="$1/ToviDrell_artefacts/Release" status
  rm -rf "$out" && mkdir -p "$out"
  status=0
  bash tests/qtractor/run.sh "$artefacts/LV2/ToviDrell.lv2" "$artefacts/CLAP/ToviDrell.clap" "$out/qtractor" > "$out/qtractor.log" 2>&1 || status=$?
  echo "qtractor $status" >> "$out/verdicts"
  status=0
  bash tests/muse/run.sh "$artefacts/LV2/ToviDrell.lv2" "$out/muse" > "$out/muse.log" 2>&1 || status=$?
  echo "muse $status" >> "$out/verdicts"
  status=0
  bash tests/jalv/run.sh "$artefacts/LV2/ToviDrell.lv2" "$out/jalv" > "$out/jalv.log" 2>&1 || status=$?
  echo "jalv $status" >> "$out/verdicts"
  status=0
  ctest --test-dir "$tree" -R "$servers" --output-on-failure > "$out/servers.log" 2>&1 || status=$?
  echo "servers $status" >> "$out/verdicts"
}

failed=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs: two copies beside stress-ng on every core"
  started=$(date +%s)
  stress-ng --cpu 0 --quiet > /dev/null 2>&1 &
  load=$!
  copy build "$run" & first=$!
  copy build-load "$run" & second=$!
  wait "$first" "$second" || true
  kill "$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true

  for tree in build build-load; do
    while read -r phase status; do
      case "$phase:$status" in
        *:0) verdict=passed ;;
        qtractor:2|muse:2|jalv:2) verdict="not measured: JACK dropped periods in every try" ;;
        *) verdict=FAILED; failed=1 ;;
      esac
      printf '   %-10s %-9s %s\n' "$tree" "$phase" "$verdict"
    done < "$tree/load/$run/verdicts"
  done
  echo "   $(( $(date +%s) - started )) s"
done

[ "$failed" -eq 0 ] || { echo "a phase failed: its log is in build*/load/RUN/" >&2; exit 1; }
