#!/usr/bin/env bash
# Configures a build tree with the JUCE source that scripts/install-deps.sh
# prepared, so that CMake downloads nothing.
#   scripts/configure.sh BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
juce_dir="${TOVIDRELL_DEPS_DIR:-$HOME/.cache/tovidrell-deps}/juce-8.0.6"

cmake -S "$root" -B "$dir" -G Ninja -DFETCHCONTENT_SOURCE_DIR_JUCE="$juce_dir" "$@" >/dev/null
