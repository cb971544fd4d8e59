#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds, one after another, the trees the test command's later phases test: the Windows build
# with its tests (build-windows/, and the zip in out/), the 64-bit ARM Linux build with its tests
# (build-aarch64/, and its zip and Debian package in out/), the Debian package (out/), the sanitizer
# build (build-sanitize/: clang, ASan + UBSan + fuzzer coverage) and the ThreadSanitizer build
# (build-tsan/). Each build's output goes to DIR/NAME.log and, once it ends, its exit status and
# seconds to DIR/NAME.status ("0 166"); the first build that fails ends the script. NAMEs, when
# given, build those trees alone, in the order given.
#   bash scripts/build-test-trees.sh DIR [NAME...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dir="$1"
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(windows aarch64 package sanitizer tsan)
mkdir -p "$dir"
rm -f "$dir"/*.status "$dir"/*.log

sanitizer_flags="-O1 -gline-tables-only -DNDEBUG"
clang_tree() {
  local tree="$1"; shift
  CC=clang CXX=clang++ bash scripts/configure.sh "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
    -DTOVIDRELL_BUILD_TESTS=ON "$@"
}

build_windows() { TOVIDRELL_WINDOWS_TESTS=ON bash scripts/build-windows.sh; }
build_aarch64() { TOVIDRELL_AARCH64_TESTS=ON bash scripts/build-aarch64.sh; }
build_package() { bash scripts/build-package.sh; }
build_sanitizer() {
  clang_tree build-sanitize -DTOVIDRELL_SANITIZE=ON
  cmake --build build-sanitize --target ToviDrell_VST3 ToviDrell_LV2 ToviDrell_CLAP host_tests unit_tests \
    editor_host_tests thread_stress_tests liberties_tests recorded_bytes_tests lv2_tests clap_tests idle_tests format_tests \
    bare_server_tests state_fuzzer processing_fuzzer lv2_state_fuzzer clap_state_fuzzer
}
build_tsan() {
  clang_tree build-tsan -DTOVIDRELL_TSAN=ON
  cmake --build build-tsan --target ToviDrell_VST3 ToviDrell_LV2 ToviDrell_CLAP thread_stress_tests liberties_tests
}

for name in "${names[@]}"; do
  start=$(date +%s)
  status=0
  "build_$name" > "$dir/$name.log" 2>&1 || status=$?
  echo "$status $(( $(date +%s) - start ))" > "$dir/$name.status"
  [ "$status" -eq 0 ] || exit "$status"
done
