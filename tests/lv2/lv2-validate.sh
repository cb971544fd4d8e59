#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Debian's LV2 checker, lv2_validate (lv2-dev), on every Turtle file of the bundle: it holds
# them against the schemas Debian ships with the LV2 headers. Fails on any error or warning it prints.
#   tests/lv2/lv2-validate.sh BUNDLE
set -euo pipefail
bundle="$(cd "$1" && pwd)"
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
status=0
lv2_validate "$bundle"/*.ttl >"$report" 2>&1 || status=$?
cat "$report"
[ "$status" -eq 0 ] || { echo "lv2_validate failed ($status)" >&2; exit 1; }
if ! grep -q "Found 0 errors" "$report" || grep -qi "warning" "$report"; then
  echo "lv2_validate found faults in the bundle" >&2
  exit 1
fi
echo "lv2_validate: every Turtle file of the bundle is valid"
