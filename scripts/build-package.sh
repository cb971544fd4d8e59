#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the Debian package with Debian's own tools (debian/, debhelper, the CMake build):
#   bash scripts/build-package.sh        -> out/tovidrell_<version>_amd64.deb
#   bash scripts/build-package.sh arm64  -> out/tovidrell_<version>_arm64.deb, cross-built with
#                                           Debian's cross compiler (scripts/build-aarch64.sh)
# The project is copied to out/package-build (out/package-build-arm64) first, so the working
# tree stays clean. The framework is Debian's, as the set-up unpacked it (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

arch="${1:-$(dpkg --print-architecture)}"
cross=()
stage="$root/out/package-build"
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
  bash scripts/install-deps.sh package
elif [ "$arch" = arm64 ]; then
  bash scripts/install-deps.sh aarch64
  TOVIDRELL_AARCH64_SYSROOT="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}/aarch64-sysroot/root"
  export TOVIDRELL_AARCH64_SYSROOT
  # The build dependencies are in that root, where dpkg-checkbuilddeps does not look.
  cross=(-a arm64 -d)
  stage="$root/out/package-build-arm64"
else
  echo "usage: $0 [arm64]: no cross build for $arch" >&2
  exit 2
fi

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream="${version%-*}"
source_dir="$stage/tovidrell-$upstream"

# What git tracks, plus files not yet added; without git, everything but build output.
rm -rf "$stage"
mkdir -p "$source_dir"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files deleted but not yet committed are listed too: they are left out.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$source_dir")
else
  tar -C "$root" --exclude='./build*' --exclude='./out' -cf - . | tar -C "$source_dir" -xf -
fi
test -f "$source_dir/debian/rules" || { echo "could not copy the project to $source_dir" >&2; exit 1; }

# debhelper gives the build a HOME of its own, so the set-up's folder and the compiler cache are
# named explicitly.
TOVIDRELL_DEPS_DIR="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}"
export TOVIDRELL_DEPS_DIR
if command -v ccache >/dev/null; then
  CCACHE_DIR="$(ccache -k cache_dir)"
  export CCACHE_DIR
fi

(cd "$source_dir" && dpkg-buildpackage -b -us -uc --no-sign "${cross[@]}" -j"$(nproc)") > "$stage/build.log" 2>&1 ||
  { tail -n 60 "$stage/build.log" >&2; echo "the package build failed: see $stage/build.log" >&2; exit 1; }

mkdir -p out
deb="tovidrell_${version}_${arch}.deb"
cp "$stage/$deb" out/
echo "Built out/$deb"
