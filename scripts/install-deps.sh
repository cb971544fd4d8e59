#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test ToviDrell:
# the Debian build packages and the JUCE 8.0.6 source (Debian's source package,
# with Debian's patches and then the project's own from patches/juce applied).
# Idempotent and quiet when all is present; a changed patch set prepares the
# source again.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

JUCE_VERSION="8.0.6+ds"
DEPS_DIR="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}"
JUCE_DIR="$DEPS_DIR/juce-${JUCE_VERSION%+ds}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev git
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev
  zlib1g-dev libjpeg-dev libpng-dev libflac-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils fonts-dejavu-core valgrind python3
  clang libclang-rt-14-dev patch
  liblilv-dev libsuil-dev lv2-dev lilv-utils sordi ardour
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The workflow validator from the npm registry, pinned; Node.js from Debian when the machine has none.
if ! command -v npm >/dev/null; then
  echo "Installing Debian packages: nodejs npm"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
validator_version="0.6.0"
validator_dir="$DEPS_DIR/npm"
if [ "$(cat "$validator_dir/.version" 2>/dev/null)" != "$validator_version" ]; then
  echo "Installing the workflow validator $validator_version from the npm registry"
  npm install --silent --no-audit --no-fund --prefix "$validator_dir" \
    "@action-validator/cli@$validator_version" "@action-validator/core@$validator_version" >/dev/null
  echo "$validator_version" > "$validator_dir/.version"
fi

patch_dir="$root/patches/juce"
patch_stamp=$(cd "$patch_dir" && cat series $(cat series) | sha256sum | cut -d' ' -f1)

if [ -f "$JUCE_DIR/CMakeLists.txt" ] && [ "$(cat "$JUCE_DIR/.tovidrell-complete" 2>/dev/null)" = "$patch_stamp" ]; then
  exit 0
fi

# The downloaded source package stays, so that a new patch set needs no network.
source_dir="$DEPS_DIR/source-package"

fetch_source_package() {
  echo "Fetching the JUCE $JUCE_VERSION source package from the trixie suite"
  local apt_dir="$DEPS_DIR/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"

  # Use the Debian archive the machine already uses, never a fixed host.
  local uri
  uri=$(grep -rhoE '^(URIs:|deb(-src)?)\s+\S+' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null \
          | awk '{print $2}' | grep -E '/debian/?$' | head -n 1 || true)
  if [ -z "$uri" ]; then
    uri=$(grep -rhoE 'https?://[^ ]+/debian\b' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null | head -n 1 || true)
  fi
  [ -n "$uri" ] || { echo "No Debian archive URI found in the apt configuration" >&2; exit 1; }

  cat > "$apt_dir/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main
SRC

  local apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root"
  )
  apt-get "${apt_opts[@]}" update -qq
  local work="$DEPS_DIR/download"
  rm -rf "$work"; mkdir -p "$work"
  ( cd "$work" && apt-get "${apt_opts[@]}" source --download-only -qq "juce=$JUCE_VERSION-2" )
  rm -rf "$source_dir"
  mv "$work" "$source_dir"
}

ls "$source_dir"/juce_*.dsc >/dev/null 2>&1 || fetch_source_package

echo "Preparing the JUCE $JUCE_VERSION source with Debian's patches and the project's own"
rm -rf "$JUCE_DIR"
dpkg-source -q -x "$(ls "$source_dir"/juce_*.dsc | head -n 1)" "$JUCE_DIR" >/dev/null

while read -r name; do
  [ -n "$name" ] || continue
  if ! patch -d "$JUCE_DIR" -p1 --forward --batch --fuzz=0 --dry-run --quiet < "$patch_dir/$name" >/dev/null; then
    echo "error: patches/juce/$name no longer applies to JUCE $JUCE_VERSION." >&2
    echo "       Check whether the framework fixed the fault; then drop or rebase the patch." >&2
    rm -rf "$JUCE_DIR"
    exit 1
  fi
  patch -d "$JUCE_DIR" -p1 --forward --batch --fuzz=0 --quiet --no-backup-if-mismatch < "$patch_dir/$name"
done < "$patch_dir/series"

echo "$patch_stamp" > "$JUCE_DIR/.tovidrell-complete"
echo "JUCE source ready in $JUCE_DIR"
