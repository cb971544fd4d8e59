#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The LV2 world's own checker on the bundle, every test on, as LV2 developers run it, on an X
# server of its own that no window manager ever told of an atom:
#   tests/lv2/lv2lint.sh BUNDLE
# Fails on any FAIL, and on any WARN that the list below does not explain. lv2lint comes from
# scripts/install-deps.sh test.
set -euo pipefail
bundle="$(cd "$1" && pwd)"
lv2lint="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}/lv2lint-ec29cfe/bin/lv2lint"
[ -x "$lv2lint" ] || { echo "no lv2lint at $lv2lint: run scripts/install-deps.sh test" >&2; exit 1; }
uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)"

# The warnings left, and why each stays.
declare -A allowed=(
  ["Plugin Fork"]="the framework's process functions (ChildProcess, Process::openDocument) are linked in; the plug-in never calls them"
  ["UI Fork"]="the same binary as the plug-in, so the same framework functions"
  ["Plugin Author Email"]="the product names no e-mail address (its identity leaves it empty): an empty URI would name the metadata file itself"
  ["Plugin Author Homepage"]="the product names no website, for the same reason"
  ["UI Instance Access"]="the framework's editor works on the plug-in's processor directly, in the host's process"
  ["UI Mixed DSP/UI"]="the framework builds the plug-in and its editor into one binary"
)
# Libraries beyond lv2lint's own list that the plug-in may link: the fonts of the editor's text,
# and glibc's dynamic loader (thread-local storage).
libraries=(-l "libfontconfig.so.1" -l "libfreetype.so.6" -l "ld-linux-x86-64.so.2")

source "$(dirname "$0")/../display/bare-xvfb.sh"
start_bare_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT

report="$(mktemp)"
# Only the system's LV2 vocabularies on the path: no other plug-in, no other copy of this one.
DISPLAY=":$DISPLAY_NUMBER" LV2_PATH=/usr/lib/lv2 timeout 300 "$lv2lint" -Mnopack -Sall -Eall "${libraries[@]}" -I "$bundle/" "$uri" \
  >"$report" 2>&1 || true
cat "$report"

failed=0
while IFS= read -r line; do
  verdict="$(echo "$line" | sed -E 's/^ *\[(FAIL|WARN)\] +.*/\1/')"
  test_name="$(echo "$line" | sed -E 's/^ *\[(FAIL|WARN)\] +//')"
  if [ "$verdict" = WARN ] && [ -n "${allowed[$test_name]:-}" ]; then
    echo "allowed: $test_name: ${allowed[$test_name]}"
  else
    echo "NOT ALLOWED: $verdict $test_name" >&2
    failed=1
  fi
done < <(grep -E '^ *\[(FAIL|WARN)\]' "$report")

grep -q '\[PASS\]  Plugin Run' "$report" || { echo "lv2lint did not run the plug-in" >&2; failed=1; }
grep -q '\[PASS\]  UI Instantiation' "$report" || { echo "lv2lint did not open the UI" >&2; failed=1; }
echo "$(grep -c '\[PASS\]' "$report") passed, $(grep -c '\[NOTE\]' "$report") notes"
rm -f "$report"
exit $failed
