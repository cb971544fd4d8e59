#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Every source file the project tracks names its licence in an SPDX line near its top
# (after a #! line or an XML declaration).
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
while IFS= read -r -d '' file; do
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: AGPL-3.0-or-later' || missing+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h' '*.cmake' '*CMakeLists.txt' '*.sh' '*.py' '*.lua' '*.yml' '*.supp' \
           '*.rc.in' '*.sh.in' '*.manifest' .ci/run debian/rules)
if [ ${#missing[@]} -gt 0 ]; then
  printf 'no SPDX licence line at the top of: %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "every source file carries its SPDX licence line"
