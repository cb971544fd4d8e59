#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds everything and runs every test, phase by phase:
#   set-up, source checks (GitHub Actions file validated, SPDX lines), display, install and uninstall (the first
#   README command), release build, release tests, Qtractor (the LV2 plug-in and the CLAP in Qtractor itself, on
#   its beats), MusE (the LV2 plug-in in MusE itself, on its beats), jalv (the LV2 plug-in in jalv on JACK),
#   Windows build (MinGW-w64) and Windows tests (under Wine), 64-bit ARM build (Debian's cross compiler) and its
#   tests (under qemu), Debian packages (amd64: built, linted, installed, loaded, removed; arm64: cross-built,
#   linted, its plug-ins loaded under qemu), sanitizer build (clang: AddressSanitizer, UndefinedBehaviorSanitizer
#   and fuzzing coverage in one), sanitizer tests, fuzzing (FUZZ_SECONDS per target, 60 by default),
#   ThreadSanitizer build, thread stress test.
# The Windows, 64-bit ARM, package, sanitizer and ThreadSanitizer builds run beside the tests from the release
# tests on (scripts/build-test-trees.sh); their phases wait for them and show their output.
# Starts its own X server for the editor tests. Ends with one line per phase.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
release_dir=build
logs=(build/ctest-release.log build-windows/ctest-windows.log build-aarch64/ctest-aarch64.log build-sanitize/ctest-sanitize.log
      build-tsan/ctest-tsan.log)
fuzz_seconds="${FUZZ_SECONDS:-60}"

summary=()
phase_name=""
phase_start=0

begin() {
  phase_name="$1"
  phase_start=$(date +%s)
  echo
  echo "=== $phase_name"
}

finish() {
  summary+=("$(printf '%-22s %-44s %5d s' "$phase_name" "$1" $(( $(date +%s) - phase_start )))")
  phase_name=""
}

report() {
  local code=$?
  [ -n "$phase_name" ] && summary+=("$(printf '%-22s %-44s %5d s' "$phase_name" "FAILED" $(( $(date +%s) - phase_start )))")
  [ -n "${trees_pid:-}" ] && kill -- "-$trees_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  echo
  echo "=== Summary"
  printf '%s\n' "${summary[@]}"
  local passed=0 failed=0 counts
  for log in "${logs[@]}"; do
    [ -f "$log" ] && grep -qE 'tests failed out of' "$log" || continue
    counts=$(ctest_counts "$log")
    passed=$(( passed + ${counts%% passed*} ))
    failed=$(( failed + $(echo "$counts" | sed -E 's/.*, ([0-9]+) failed/\1/') ))
  done
  echo "tests: $passed passed, $failed failed"
  exit $code
}
trap report EXIT
rm -f "${logs[@]}"

# Counts from a CTest log: "N passed, N failed".
ctest_counts() {
  local line total failed
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
  failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  total=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
  echo "$(( total - failed )) passed, $failed failed"
}

run_ctest() {
  local log="$1"; shift
  ctest "$@" --output-on-failure -j 2 2>&1 | tee "$log"
}

begin "set-up"
bash scripts/install-deps.sh test
finish "packages ready"

begin "source checks"
"${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}/npm/node_modules/.bin/action-validator" .github/workflows/build.yml
bash tests/check-spdx.sh
finish "workflow valid, SPDX lines in place"

begin "display"
display_number=$(( 90 + RANDOM % 100 ))
# -noreset: by default the server resets whenever its last client leaves, and drops the
# connections that arrive meanwhile; the tests open and close instances one after another.
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "the virtual X display did not come up" >&2; exit 1; }
finish "Xvfb on $DISPLAY"

# The first README command builds the plug-in and its demo host in build/ with the tests off;
# the release build below turns them on in the same tree, so nothing is compiled twice.
begin "install and uninstall"
bash tests/package/test-user-install.sh
finish "installed to a home folder, demo, uninstalled"

begin "release build"
bash scripts/configure-release.sh "$release_dir" \
  -DTOVIDRELL_BUILD_TESTS=ON -DTOVIDRELL_BUILD_BENCHMARKS=ON -DTOVIDRELL_BUILD_TOOLS=ON
cmake --build "$release_dir"
finish "built"

begin "release tests"
# The builds the later phases need go on beside the tests, one after another and at the lowest
# priority: the tests mostly wait (for windows to draw, for Qtractor's sessions in real time)
# and take the processor first when they need it. In a session of its own, to be ended with
# the command.
trees="$root/build/test-trees"
setsid nice -n 19 bash scripts/build-test-trees.sh "$trees" &
trees_pid=$!
run_ctest "$release_dir/ctest-release.log" --test-dir "$release_dir"
finish "$(ctest_counts "$release_dir/ctest-release.log")"

artefacts="build/ToviDrell_artefacts/Release"
# A phase of sessions in a real host on JACK: its script exits 0 when every session passed, 2 when
# JACK dropped periods in every try of one (not measured, no failure) and 1 when one failed.
#   host_phase NAME SUMMARY SCRIPT ARGUMENTS...
host_phase() {
  local name="$1" passed="$2" status=0
  shift 2
  begin "$name"
  bash "$@" || status=$?
  case $status in
    0) finish "$passed" ;;
    2) finish "not measured: JACK dropped periods" ;;
    *) exit 1 ;;
  esac
}
host_phase "Qtractor" "LV2 and CLAP on Qtractor's beats, its automation curve and a session it saved" \
  tests/qtractor/run.sh "$artefacts/LV2/ToviDrell.lv2" "$artefacts/CLAP/ToviDrell.clap" build/qtractor
host_phase "MusE" "LV2 on MusE's beats, its automation lane and a project it saved" \
  tests/muse/run.sh "$artefacts/LV2/ToviDrell.lv2" build/muse
host_phase "jalv" "LV2 at Mix 0, 50 and 100 set by jalv, on JACK's beats" \
  tests/jalv/run.sh "$artefacts/LV2/ToviDrell.lv2" build/jalv

# Waits for one of the builds beside the tests and shows its output; the phase fails with it.
# Prints how long the build itself took.
await_tree() {
  local name="$1" status="$trees/$1.status"
  while [ ! -f "$status" ] && kill -0 "$trees_pid" 2>/dev/null; do sleep 1; done
  cat "$trees/$name.log"
  [ -f "$status" ] || { echo "the $name build did not run: an earlier build failed" >&2; return 1; }
  read -r tree_status tree_seconds < "$status"
  [ "$tree_status" -eq 0 ] || { echo "the $name build failed: $trees/$name.log" >&2; return 1; }
}

begin "Windows build"
await_tree windows
finish "built with MinGW-w64 (${tree_seconds} s), zipped in out/"

begin "Windows tests"
windows_tests_status=0
export WINEPREFIX="$root/build-windows/wine-prefix"
# A new prefix is made before the tests list themselves through Wine, which a first start would
# keep waiting past their discovery's time limit; it goes on setting itself up after wineboot
# returns, and a program started meanwhile can fail to start, so the wait is for its server to end.
WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
wineserver -w
run_ctest build-windows/ctest-windows.log --test-dir build-windows || windows_tests_status=$?
wineserver -k 2>/dev/null || true
unset WINEPREFIX
[ $windows_tests_status -eq 0 ] || exit $windows_tests_status
finish "$(ctest_counts build-windows/ctest-windows.log), under Wine"

begin "64-bit ARM build"
await_tree aarch64
finish "cross-built (${tree_seconds} s), zip and package in out/"

begin "64-bit ARM tests"
run_ctest build-aarch64/ctest-aarch64.log --test-dir build-aarch64
left_out=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Disabled\)' build-aarch64/ctest-aarch64.log || true)
finish "$(ctest_counts build-aarch64/ctest-aarch64.log), under qemu, ${left_out} left out"

begin "Debian packages"
await_tree package
version="$(dpkg-parsechangelog -l debian/changelog -S Version)"
bash tests/package/test-package.sh "out/tovidrell_${version}_amd64.deb" build --same-code
bash tests/package/test-cross-package.sh "out/tovidrell_${version}_arm64.deb" build-aarch64 "out/tovidrell_${version}_amd64.deb"
finish "amd64 (${tree_seconds} s) and arm64: linted, loaded"

begin "sanitizer build"
await_tree sanitizer
finish "built (clang, ASan + UBSan + fuzzer coverage, ${tree_seconds} s)"

begin "sanitizer tests"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  run_ctest build-sanitize/ctest-sanitize.log --test-dir build-sanitize
finish "$(ctest_counts build-sanitize/ctest-sanitize.log)"

begin "fuzzing"
bash scripts/fuzz.sh "$fuzz_seconds" | tee build-sanitize/fuzz-summary.log
finish "$(grep -c 'no finding' build-sanitize/fuzz-summary.log) targets without a finding"

begin "thread sanitizer build"
await_tree tsan
finish "built (clang, TSan, ${tree_seconds} s)"

begin "thread stress test"
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1" \
  run_ctest build-tsan/ctest-tsan.log --test-dir build-tsan
finish "$(ctest_counts build-tsan/ctest-tsan.log), no unsuppressed race"
