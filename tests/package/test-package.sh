#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Tests the Debian package as a user meets it:
#   bash tests/package/test-package.sh DEB BUILD_DIR [--same-code]
# lints it, installs it with apt-get (as root, through sudo when not root), installs it again
# over itself, loads the installed VST3, LV2 and CLAP through the project's hosts (the worked
# example, a saved state restored, the editor opened), checks that the package depends on
# every library the plug-ins load, removes it and checks that nothing is left. BUILD_DIR is
# a release build with the tests and tools; DISPLAY must name an X server. The package is
# removed however the test ends. --same-code, for a BUILD_DIR configured by
# scripts/configure-release.sh, also checks that the installed plug-ins' machine code is that
# build's, byte for byte: the release tests then tested the code the package ships.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="$(cd "$2" && pwd)"
same_code="${3:-}"
package=tovidrell
vst3=/usr/lib/vst3/ToviDrell.vst3
lv2=/usr/lib/lv2/ToviDrell.lv2
clap=/usr/lib/clap/ToviDrell.clap
work="$build/package-test"
rm -rf "$work" && mkdir -p "$work"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }
# dpkg's status letters: "ii" installed; anything but "n" second means dpkg still holds something of it.
status() { dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true; }
installed() { [[ "$(status)" == ii* ]]; }
known() { [[ "$(status)" =~ ^.[^n] ]]; }
step() { echo "--- $*"; }

step "lintian"
lintian --fail-on error,warning --display-info --info "$deb" | tee "$work/lintian.log"
echo "lintian: no errors or warnings"

if known; then
  echo "$package is already installed here; this test installs and removes it, so remove it first" >&2
  exit 1
fi

cleanup() { installed && apt purge "$package" >/dev/null 2>&1 || true; }
trap cleanup EXIT

step "install"
apt install "$deb" > "$work/install.log"
installed || { cat "$work/install.log" >&2; echo "$package did not install" >&2; exit 1; }
dpkg-query -L "$package" | sort > "$work/files"
test -f "$vst3/Contents/x86_64-linux/ToviDrell.so"
test -f "$lv2/manifest.ttl"
test -f "$clap"

if [ "$same_code" = --same-code ]; then
  step "the installed plug-ins' machine code is the release build's"
  built="$build/ToviDrell_artefacts/Release"
  text() { objcopy -O binary --only-section=.text "$1" "$2"; }
  for pair in "$vst3/Contents/x86_64-linux/ToviDrell.so:$built/VST3/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so" \
              "$lv2/libToviDrell.so:$built/LV2/ToviDrell.lv2/libToviDrell.so" "$clap:$built/CLAP/ToviDrell.clap"; do
    text "${pair%%:*}" "$work/installed.text"
    text "${pair#*:}" "$work/built.text"
    cmp -s "$work/installed.text" "$work/built.text" ||
      { echo "${pair%%:*} does not hold the machine code of ${pair#*:}" >&2; exit 1; }
    echo "${pair%%:*}: $(stat -c %s "$work/installed.text") bytes of machine code, the release build's"
  done
fi

step "install again, over itself"
apt install --reinstall "$deb" > "$work/reinstall.log"
installed
dpkg-query -L "$package" | sort | diff "$work/files" -

step "the installed VST3, LV2 and CLAP in the project's hosts"
module="$vst3/Contents/x86_64-linux/ToviDrell.so"
logs="$work/loader"
mkdir -p "$logs"
TOVIDRELL_MODULE="$module" LD_DEBUG=files LD_DEBUG_OUTPUT="$logs/vst3" "$build/tests/host_tests" \
  --gtest_filter='Module.*:Factory.ClassTableInAllThreeForms:Processing.OneBeatAt120BpmFollowsTheDuckShape:State.RoundTripsMixAndBypassIntoANewInstance:State.FreshInstanceRestoresToOneHundred'
TOVIDRELL_MODULE="$module" LD_DEBUG=files LD_DEBUG_OUTPUT="$logs/vst3-editor" "$build/tests/editor_host_tests"
TOVIDRELL_LV2_BUNDLE="$lv2" LD_DEBUG=files LD_DEBUG_OUTPUT="$logs/lv2" "$build/tests/lv2_tests" \
  --gtest_filter='Lv2Metadata.*:Lv2Processing.*:Lv2State.MixAndTheEnableControlComeBackInANewInstance:Lv2Ui.*'
"$build/tools/tovidrell-render" "$module" "$work/demo.wav"
TOVIDRELL_CLAP="$clap" LD_DEBUG=files LD_DEBUG_OUTPUT="$logs/clap" "$build/tests/clap_tests" \
  --gtest_filter='ClapEntry.*:ClapProcessing.*:ClapState.TheProcessorsOwnBytesAsTheOtherFormatsSaveThem:ClapEditor.InAHostThatServesDescriptorsAndTimers'
TOVIDRELL_MODULE="$module" TOVIDRELL_LV2_BUNDLE="$lv2" TOVIDRELL_CLAP="$clap" LD_DEBUG=files LD_DEBUG_OUTPUT="$logs/formats" \
  "$build/tests/format_tests" --gtest_filter='Formats/StateInEachFormat.MixComesBackInANewInstanceWhateverItHeld/*'
"$build/tools/tovidrell-render" --lv2 "$lv2" "$work/demo-lv2.wav"
"$build/tools/tovidrell-render" --clap "$clap" "$work/demo-clap.wav"

step "run-time dependencies"
# The screen-saver switch is the only use of libXss, and the plug-in never turns it.
python3 "$root/tests/package/check-dependencies.py" "$package" --optional libXss.so.1 "$logs"/*

step "remove"
apt remove "$package" > "$work/remove.log"
if known; then
  echo "$package is still known to dpkg after removal: $(status)" >&2
  exit 1
fi
left=()
while read -r path; do
  # Folders the package shares with others (/usr, /usr/lib, ...) stay while they hold anything else.
  if [ -d "$path" ] && [ -n "$(ls -A "$path" 2>/dev/null)" ]; then continue; fi
  [ -e "$path" ] && left+=("$path")
done < "$work/files"
for path in "$vst3" "$lv2" "$clap" /usr/share/doc/$package; do
  [ -e "$path" ] && left+=("$path")
done
if [ ${#left[@]} -gt 0 ]; then
  printf 'left behind after removal: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "removed; nothing of $(wc -l < "$work/files") paths is left"
