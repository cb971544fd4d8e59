#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Configures a build tree with Ninja. CMake takes JUCE from the release archive
# beside the project when it is there (../shared/deps), else downloads it.
#   scripts/configure.sh BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift

cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
