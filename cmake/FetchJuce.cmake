# SPDX-License-Identifier: AGPL-3.0-or-later
# JUCE from an official archive, checked and given the carried framework fixes
# (patches/juce). TOVIDRELL_JUCE_TREE names the tree: the 8.0.12 release, which
# ships, or the development head that stands in for the next release. A copy of
# the tree's archive in TOVIDRELL_JUCE_ARCHIVE (by default ../shared/deps beside
# the project) is taken instead of downloading it, so a machine with that copy
# builds with no network.

include(FetchContent)

set(TOVIDRELL_JUCE_TREE 8.0.12 CACHE STRING
    "The JUCE tree to build on: 8.0.12 (the release that ships) or develop-f4aa869 (the development head)")
set_property(CACHE TOVIDRELL_JUCE_TREE PROPERTY STRINGS 8.0.12 develop-f4aa869)

# Per tree: the archive's own SHA-256, the official download, the content digest
# (cmake/JuceSourceDigest.cmake; it pins the download too, whose file hash differs)
# and the patch series, which lists patches/juce files in the order they apply.
if(TOVIDRELL_JUCE_TREE STREQUAL "8.0.12")
    set(juce_archive_sha256 96397d342ede82937997b7150e7118f9f73e449b0af8ee0bd6ffcc8b361c20f3)
    set(juce_url "https://github.com/juce-framework/JUCE/archive/refs/tags/8.0.12.tar.gz")
    set(TOVIDRELL_JUCE_DIGEST 0d53f9f6a87014da40e3cb749d1b6df43b25bf3b3a2fd803839044eec583da47)
    set(juce_series series)
elseif(TOVIDRELL_JUCE_TREE STREQUAL "develop-f4aa869")
    set(juce_archive_sha256 39a9fc09c5102719f6f46784f1da3f4f3ce81e59d7726064d707cc5897e85f6a)
    set(juce_url "https://github.com/juce-framework/JUCE/archive/f4aa86967977fc475834be5cb439d29cf2fe797e.tar.gz")
    set(TOVIDRELL_JUCE_DIGEST 9c4a9fd59ae27a1b1fb196913eafc135956a2a8a4d176b4a0728c4d3287aa097)
    set(juce_series series-develop-f4aa869)
else()
    message(FATAL_ERROR "TOVIDRELL_JUCE_TREE is ${TOVIDRELL_JUCE_TREE}: use 8.0.12 or develop-f4aa869")
endif()

set(TOVIDRELL_JUCE_ARCHIVE "" CACHE FILEPATH
    "A local copy of the chosen JUCE tree's archive, used instead of downloading it (empty: the one in ../shared/deps)")
set(juce_archive "${TOVIDRELL_JUCE_ARCHIVE}")
if(juce_archive STREQUAL "")
    set(juce_archive "${CMAKE_CURRENT_SOURCE_DIR}/../shared/deps/JUCE-${TOVIDRELL_JUCE_TREE}.tar.xz")
endif()

if(EXISTS "${juce_archive}")
    message(STATUS "JUCE ${TOVIDRELL_JUCE_TREE} from ${juce_archive}")
    set(juce_source URL "${juce_archive}" URL_HASH SHA256=${juce_archive_sha256})
else()
    message(STATUS "JUCE ${TOVIDRELL_JUCE_TREE} from ${juce_url}")
    set(juce_source URL "${juce_url}")
endif()

# Checking that a patch's test still shows its fault means building without it.
set(TOVIDRELL_JUCE_PATCHES_LEFT_OUT "" CACHE STRING
    "Carried framework patches to leave out (names from patches/juce/series), to see their tests fail")

include("${CMAKE_CURRENT_LIST_DIR}/PatchSeries.cmake")
tovidrell_patch_set("${CMAKE_CURRENT_SOURCE_DIR}/patches/juce" "${juce_series}" "${TOVIDRELL_JUCE_PATCHES_LEFT_OUT}"
                    "JUCE ${TOVIDRELL_JUCE_TREE}" juce_applied_patches juce_stamp_text)
set(juce_tree "${FETCHCONTENT_BASE_DIR}/juce-src")
tovidrell_forget_tree_patched_otherwise("${juce_tree}" "${FETCHCONTENT_BASE_DIR}/juce-subbuild" "${juce_stamp_text}")

FetchContent_Declare(JUCE
    ${juce_source}
    SOURCE_DIR "${juce_tree}"
    DOWNLOAD_EXTRACT_TIMESTAMP FALSE
    PATCH_COMMAND "${CMAKE_COMMAND}"
        "-DPATCH_DIR=${CMAKE_CURRENT_SOURCE_DIR}/patches/juce"
        "-DEXPECTED_DIGEST=${TOVIDRELL_JUCE_DIGEST}"
        "-DPATCHES=${juce_applied_patches}"
        "-DSTAMP=${juce_stamp_text}"
        -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/PrepareFetchedJuce.cmake")
FetchContent_MakeAvailable(JUCE)

set(TOVIDRELL_VST3_SDK "${juce_SOURCE_DIR}/modules/juce_audio_processors_headless/format_types/VST3_SDK")
