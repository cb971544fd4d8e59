#!/usr/bin/env bash
# Builds ToviDrell.vst3, installs it where Linux hosts look for VST3 plug-ins
# (~/.vst3) and shows it working: a short render through the installed module.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# Let clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh

bash scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target ToviDrell_VST3 tovidrell-render

bundle="build/ToviDrell_artefacts/Release/VST3/ToviDrell.vst3"
dest="${VST3_INSTALL_DIR:-$HOME/.vst3}"
mkdir -p "$dest"
rm -rf "$dest/ToviDrell.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/ToviDrell.vst3"

mkdir -p out
./build/tools/tovidrell-render "$dest/ToviDrell.vst3/Contents/x86_64-linux/ToviDrell.so" out/tovidrell-demo.wav
