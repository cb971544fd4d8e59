#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Tests a cross-built Debian package (arm64) on this machine, where it cannot be installed:
#   bash tests/package/test-cross-package.sh DEB BUILD_DIR NATIVE_DEB
# lints it; checks that it holds the VST3, LV2 and CLAP where the native package puts them,
# built for its architecture, with the machine code of BUILD_DIR (the cross build configured as
# the package is, scripts/build-aarch64.sh) byte for byte; that it depends on the packages
# NATIVE_DEB depends on, whose dependencies tests/package/test-package.sh holds against what the
# plug-ins load; and loads the unpacked plug-ins through BUILD_DIR's tests as CTest runs them,
# under the build's emulator: the worked example, a saved state restored, the editors. DISPLAY
# must name an X server.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DEB BUILD_DIR NATIVE_DEB" >&2; exit 2; }
deb="$(realpath "$1")" build="$(realpath "$2")" native="$(realpath "$3")"
arch="$(dpkg-deb -f "$deb" Architecture)"
multiarch="$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null)"
cpu="$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_CPU 2>/dev/null)"
work="$build/package-test"
rm -rf "$work" && mkdir -p "$work"
step() { echo "--- $*"; }

step "lintian"
lintian --fail-on error,warning --display-info --info "$deb" | tee "$work/lintian.log"
echo "lintian: no errors or warnings"

step "the files, built for $arch"
unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
vst3="$unpacked/usr/lib/vst3/ToviDrell.vst3"
lv2="$unpacked/usr/lib/lv2/ToviDrell.lv2"
clap="$unpacked/usr/lib/clap/ToviDrell.clap"
module="$vst3/Contents/$cpu-linux/ToviDrell.so"
diff <(dpkg-deb -c "$native" | awk '{print $6}' | sed "s|/x86_64-linux/|/$cpu-linux/|" | sort) \
     <(dpkg-deb -c "$deb" | awk '{print $6}' | sort) ||
  { echo "the $arch package does not hold the files the native one holds" >&2; exit 1; }
built="$build/ToviDrell_artefacts/Release"
for pair in "$module:$built/VST3/ToviDrell.vst3/Contents/$cpu-linux/ToviDrell.so" \
            "$lv2/libToviDrell.so:$built/LV2/ToviDrell.lv2/libToviDrell.so" "$clap:$built/CLAP/ToviDrell.clap"; do
  file="${pair%%:*}"
  machine="$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')"
  case "$cpu:$machine" in aarch64:AArch64) ;; *) echo "${file#"$unpacked"} is for $machine, not $arch" >&2; exit 1 ;; esac
  "$multiarch-objcopy" -O binary --only-section=.text "$file" "$work/packaged.text"
  "$multiarch-objcopy" -O binary --only-section=.text "${pair#*:}" "$work/built.text"
  cmp -s "$work/packaged.text" "$work/built.text" ||
    { echo "${file#"$unpacked"} does not hold the machine code of ${pair#*:}" >&2; exit 1; }
  echo "${file#"$unpacked"}: $machine, $(stat -c %s "$work/built.text") bytes of machine code, the tested build's"
done

step "the dependencies are the native package's"
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -e 's/^ *//' -e 's/ .*//' | sort; }
diff <(depends "$native") <(depends "$deb") ||
  { echo "the $arch package depends on other packages than the native one" >&2; exit 1; }
echo "$(depends "$deb" | wc -l) packages, as the native package: $(depends "$deb" | xargs)"

step "the unpacked VST3, LV2 and CLAP in the project's hosts, under the emulator"
TOVIDRELL_MODULE="$module" TOVIDRELL_LV2_BUNDLE="$lv2" TOVIDRELL_CLAP="$clap" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j 2 -R '^(Module\.|Factory\.ClassTableInAllThreeForms$|Processing\.OneBeatAt120BpmFollowsTheDuckShape$|State\.RoundTripsMixAndBypassIntoANewInstance$|State\.FreshInstanceRestoresToOneHundred$|EditorInAHost\.|Lv2Metadata\.|Lv2Processing\.|Lv2State\.MixAndTheEnableControlComeBackInANewInstance$|Lv2Ui\.|ClapEntry\.|ClapProcessing\.|ClapState\.MixComesBackInANewInstanceWhateverItHeld$|ClapEditor\.InAHostThatServesDescriptorsAndTimers$)' \
  | tee "$work/ctest.log"
