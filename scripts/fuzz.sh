#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Runs the fuzz targets of the sanitizer build against the built module:
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Targets: state_fuzzer, processing_fuzzer, lv2_state_fuzzer, clap_state_fuzzer (all by default); 60 seconds each by
# default; FUZZ_RUNS=N ends each run after N executions instead, if that comes first. The
# corpus grows in build-sanitize/fuzz-corpus, seeded from
# tests/fuzz/corpus; a finding is written to build-sanitize/fuzz-findings and
# makes the script fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVIDRELL_SANITIZE_BUILD:-$root/build-sanitize}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(state_fuzzer processing_fuzzer lv2_state_fuzzer clap_state_fuzzer)

module="$build/ToviDrell_artefacts/RelWithDebInfo/VST3/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so"
export TOVIDRELL_MODULE="$module"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target's run; its summary line goes to its own file, so that runs can go side by side.
fuzz_one() {
  local target="$1" name="${1%_fuzzer}"
  local corpus="$build/fuzz-corpus/$name" findings="$build/fuzz-findings/$name" log="$build/fuzz-$name.log" result
  mkdir -p "$corpus" "$findings"
  local options=(-max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 -timeout=20
                 -artifact_prefix="$findings/")
  [ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
  case "$name" in
    state | lv2_state | clap_state) options+=(-dict="$root/tests/fuzz/state.dict" -max_len=4096) ;;
    processing) options+=(-max_len=2048) ;;
  esac

  if "$build/tests/fuzz/$target" "${options[@]}" "$corpus" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING (see $log and $findings)"
  fi
  local execs cov
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  echo "fuzz $name: $execs executions in ${seconds} s, ${cov:-no coverage line}, $result" > "$log.summary"
}

# As many targets at a time as the machine has cores: each target runs on one.
parallel="$(nproc)"
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  for target in "${targets[@]:i:parallel}"; do
    fuzz_one "$target" &
  done
  wait
done

status=0
for target in "${targets[@]}"; do
  summary="$build/fuzz-${target%_fuzzer}.log.summary"
  cat "$summary"
  grep -q ', no finding$' "$summary" || status=1
done
exit $status
