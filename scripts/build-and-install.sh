#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds ToviDrell.vst3, ToviDrell.lv2 and ToviDrell.clap, installs them where Linux
# hosts look for plug-ins (~/.vst3, ~/.lv2 and ~/.clap) and shows each working: a
# short render through each installed plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh build

# The plug-in and the demo host only; the test command turns the tests back on in the same tree.
bash scripts/configure-release.sh build \
  -DTOVIDRELL_BUILD_TESTS=OFF -DTOVIDRELL_BUILD_BENCHMARKS=OFF -DTOVIDRELL_BUILD_TOOLS=ON
cmake --build build --target ToviDrell_VST3 ToviDrell_LV2 ToviDrell_CLAP tovidrell-render

bundle="build/ToviDrell_artefacts/Release/VST3/ToviDrell.vst3"
dest="${VST3_INSTALL_DIR:-$HOME/.vst3}"
mkdir -p "$dest"
rm -rf "$dest/ToviDrell.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/ToviDrell.vst3"

mkdir -p out
./build/tools/tovidrell-render "$dest/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so" out/tovidrell-demo.wav

lv2_bundle="build/ToviDrell_artefacts/Release/LV2/ToviDrell.lv2"
lv2_dest="${LV2_INSTALL_DIR:-$HOME/.lv2}"
mkdir -p "$lv2_dest"
rm -rf "$lv2_dest/ToviDrell.lv2"
cp -R "$lv2_bundle" "$lv2_dest/"
echo "Installed $lv2_dest/ToviDrell.lv2 (URI urn:quillfen:tovidrell)"

./build/tools/tovidrell-render --lv2 "$lv2_dest/ToviDrell.lv2" out/tovidrell-demo-lv2.wav

clap_file="build/ToviDrell_artefacts/Release/CLAP/ToviDrell.clap"
clap_dest="${CLAP_INSTALL_DIR:-$HOME/.clap}"
mkdir -p "$clap_dest"
rm -f "$clap_dest/ToviDrell.clap"
cp "$clap_file" "$clap_dest/"
echo "Installed $clap_dest/ToviDrell.clap (ID com.quillfen.tovidrell)"

./build/tools/tovidrell-render --clap "$clap_dest/ToviDrell.clap" out/tovidrell-demo-clap.wav
