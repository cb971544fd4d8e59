# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by FetchContent in the unpacked clap-juce-extensions tree (cmake -P): applies the
# project's carried fixes to the wrapper in order, failing on the first one that does not apply.
#
#   -DPATCH_DIR=<project>/patches/clap-juce-extensions -DPATCHES=<name>,<name>,... -DSTAMP=<text>

cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/ApplyPatchSeries.cmake")

set(source_dir "${CMAKE_CURRENT_SOURCE_DIR}")
tovidrell_tree_patched("${source_dir}" "${STAMP}" done)
if(done)
    return()
endif()

# The submodules' headers are part of what was pinned: a tree without them is no release.
if(NOT EXISTS "${source_dir}/clap-libs/clap/include/clap/clap.h" OR NOT EXISTS "${source_dir}/clap-libs/clap-helpers/include/clap/helpers/plugin.hh")
    message(FATAL_ERROR "${source_dir} lacks the CLAP headers or clap-helpers (its submodules)")
endif()

tovidrell_apply_patch_series("${source_dir}" "${PATCH_DIR}" "${PATCHES}" "${STAMP}")
