#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The Windows Installer package, checked on the file and then installed, used, upgraded and
# removed under Wine, in a Wine prefix of its own:
#   tests/windows/installer.sh PACKAGE.msi WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#   - msi-checks.py on the package and on a second one of a higher, test-only version;
#   - a silent install: the files where the formats tell Windows hosts to look, the product's
#     entry among the installed programs (name, publisher, version, no repair or modify); the
#     project's Windows VST3 host lists the module's classes and its CLAP host the CLAP's
#     descriptor, both loaded from where the installer put them, and what they render is what
#     the Linux ones render, byte for byte; then an uninstall that leaves nothing behind;
#   - an install of the CLAP feature alone (ADDLOCAL=CLAP): no VST3 bundle;
#   - an upgrade: the higher version over the package leaves one copy, at the higher version;
#     the package over the higher version is refused and changes nothing;
#   - the uninstall of the higher version: nothing of ToviDrell under Common Files or Program
#     Files, and no entry among the installed programs.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PACKAGE.msi WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
msi="$(realpath "$1")" windows="$(realpath "$2")" linux="$(realpath "$3")"
version="$(sed -n 's/^project(ToviDrell VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
higher="${version%.*}.99" # a version no release has: for this test only
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

failed=0
check() { # check WHAT COMMAND...: runs the command, prints the finding
  local what="$1"; shift
  if "$@" > "$work/check.log" 2>&1; then echo "ok      $what"; else echo "WRONG   $what"; cat "$work/check.log"; failed=1; fi
}

echo "== the package"
/usr/bin/python3 "$here/msi-checks.py" "$msi" "$version" || failed=1
bash "$root/scripts/build-msi.sh" "$higher" "$work/higher.msi" > /dev/null
/usr/bin/python3 "$here/msi-checks.py" "$work/higher.msi" "$higher" > "$work/higher-checks.txt" ||
  { cat "$work/higher-checks.txt"; failed=1; }

# A new prefix goes on setting itself up after wineboot returns (Windows Installer among it); an
# msiexec meanwhile can fail. The prefix's server ends once its last process has.
wineboot -i > /dev/null 2>&1
wineserver -w
common="$WINEPREFIX/drive_c/Program Files/Common Files"
bundle="$common/VST3/ToviDrell.vst3" clap="$common/CLAP/ToviDrell.clap"
documents="$WINEPREFIX/drive_c/Program Files/Quillfen"
module_path='C:\Program Files\Common Files\VST3\ToviDrell.vst3\Contents\x86_64-win\ToviDrell.vst3'
clap_path='C:\Program Files\Common Files\CLAP\ToviDrell.clap'

msiexec() { wine msiexec "$@"; } # what it prints shows under a finding that is WRONG
# The installed programs' entries named ToviDrell, one line each: version, publisher, no repair, no modify.
entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY/ { key = $0; next }
    $1 == "DisplayName" && $3 == "ToviDrell" { named[key] = 1 }
    $1 == "DisplayVersion" { version[key] = $3 }
    $1 == "Publisher" { publisher[key] = $3 }
    $1 == "NoRepair" { repair[key] = $3 }
    $1 == "NoModify" { modify[key] = $3 }
    END { for (k in named) print version[k], publisher[k], repair[k], modify[k] }'
}
is_entry() { [ "$(entries)" = "$1 Quillfen 0x1 0x1" ]; }
no_entry() { [ -z "$(entries)" ]; }
nothing_left() { [ ! -e "$bundle" ] && [ ! -e "$clap" ] && [ ! -e "$documents" ]; }
installed() { [ -f "$bundle/Contents/x86_64-win/ToviDrell.vst3" ] && [ -f "$bundle/Contents/Resources/moduleinfo.json" ] &&
  [ -f "$clap" ] && [ -f "$documents/ToviDrell/LICENSE" ]; }
removed() { nothing_left && no_entry; }
upgraded() { installed && is_entry "$higher"; }
refused() { ! wine msiexec /i "$msi" /qn > /dev/null 2>&1; }

echo "== a silent install"
check "msiexec /i /qn succeeds" msiexec /i "$msi" /qn
check "the bundle, the CLAP and the documents are in place" installed
check "one entry among the installed programs: ToviDrell $version by Quillfen, no repair, no modify" is_entry "$version"
check "the VST3 host lists the installed module's classes" \
  env TOVIDRELL_MODULE="$module_path" wine "$windows/tests/host_tests.exe" --gtest_filter='Factory.ClassTableInAllThreeForms'
check "the CLAP host finds the installed CLAP's descriptor" \
  env TOVIDRELL_CLAP="$clap_path" wine "$windows/tests/clap_tests.exe" --gtest_filter='ClapEntry.OffersOnePluginWithItsIdentity'
check "the renders through the installed module and CLAP are the Linux ones, byte for byte" \
  env TOVIDRELL_EMULATOR=wine bash "$root/tests/targets/same-renders.sh" "$windows/tools/tovidrell-render.exe" "$module_path" "$clap_path" - "$linux"
check "msiexec /x /qn succeeds" msiexec /x "$msi" /qn
check "nothing is left, and no entry" removed

echo "== the CLAP alone"
check "msiexec /i ADDLOCAL=CLAP /qn succeeds" msiexec /i "$msi" ADDLOCAL=CLAP /qn
check "the CLAP is in place" test -f "$clap"
check "no VST3 bundle" test ! -e "$bundle"
check "msiexec /x /qn succeeds" msiexec /x "$msi" /qn

echo "== an upgrade"
check "the package installs" msiexec /i "$msi" /qn
check "version $higher installs over it" msiexec /i "$work/higher.msi" /qn
check "one copy remains, at $higher" upgraded
check "the package over $higher is refused" refused
check "and changes nothing" upgraded

echo "== the uninstall"
check "msiexec /x /qn succeeds" msiexec /x "$work/higher.msi" /qn
check "nothing is left under Common Files or Program Files, and no entry" removed
exit $failed
