# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by FetchContent in the unpacked JUCE tree (cmake -P): checks that it is
# the release this project was tested with, then applies the project's carried
# framework fixes in order, failing on the first one that does not apply.
#
#   -DPATCH_DIR=<project>/patches/juce -DPATCHES=<name>,<name>,... -DEXPECTED_DIGEST=<sha256> -DSTAMP=<text>

cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/JuceSourceDigest.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ApplyPatchSeries.cmake")

set(source_dir "${CMAKE_CURRENT_SOURCE_DIR}")

tovidrell_tree_patched("${source_dir}" "${STAMP}" done)
if(done)
    return()
endif()
tovidrell_juce_source_digest("${source_dir}" digest)

if(NOT digest STREQUAL EXPECTED_DIGEST)
    message(FATAL_ERROR "The unpacked JUCE sources are not the tested release: digest ${digest}, expected ${EXPECTED_DIGEST}")
endif()

tovidrell_apply_patch_series("${source_dir}" "${PATCH_DIR}" "${PATCHES}" "${STAMP}")
