# SPDX-License-Identifier: AGPL-3.0-or-later
# JUCE from its official release archive, checked and given the carried framework
# fixes (patches/juce). A copy of the archive in TOVIDRELL_JUCE_ARCHIVE (by default
# ../shared/deps beside the project) is taken instead of downloading it, so a
# machine with that copy builds with no network. A later 8.x release is a change
# of the version and the pins below (and a check of the patches).

include(FetchContent)

set(TOVIDRELL_JUCE_VERSION 8.0.12)

# The archive's own SHA-256: the xz archive of the release tag. GitHub serves the
# same tree as .tar.gz, whose file hash is another one; the content digest below
# pins both.
set(TOVIDRELL_JUCE_ARCHIVE_SHA256 96397d342ede82937997b7150e7118f9f73e449b0af8ee0bd6ffcc8b361c20f3)
# See cmake/JuceSourceDigest.cmake for what the digest covers.
set(TOVIDRELL_JUCE_DIGEST 0d53f9f6a87014da40e3cb749d1b6df43b25bf3b3a2fd803839044eec583da47)

set(TOVIDRELL_JUCE_ARCHIVE "${CMAKE_CURRENT_SOURCE_DIR}/../shared/deps/JUCE-${TOVIDRELL_JUCE_VERSION}.tar.xz"
    CACHE FILEPATH "A local copy of JUCE's release archive, used instead of downloading it when present")

if(EXISTS "${TOVIDRELL_JUCE_ARCHIVE}")
    message(STATUS "JUCE ${TOVIDRELL_JUCE_VERSION} from ${TOVIDRELL_JUCE_ARCHIVE}")
    set(juce_source URL "${TOVIDRELL_JUCE_ARCHIVE}" URL_HASH SHA256=${TOVIDRELL_JUCE_ARCHIVE_SHA256})
else()
    set(juce_url "https://github.com/juce-framework/JUCE/archive/refs/tags/${TOVIDRELL_JUCE_VERSION}.tar.gz")
    message(STATUS "JUCE ${TOVIDRELL_JUCE_VERSION} from ${juce_url}")
    set(juce_source URL "${juce_url}")
endif()

# Checking that a patch's test still shows its fault means building without it.
set(TOVIDRELL_JUCE_PATCHES_LEFT_OUT "" CACHE STRING
    "Carried framework patches to leave out (names from patches/juce/series), to see their tests fail")

include("${CMAKE_CURRENT_LIST_DIR}/PatchSeries.cmake")
tovidrell_patch_set("${CMAKE_CURRENT_SOURCE_DIR}/patches/juce" "${TOVIDRELL_JUCE_PATCHES_LEFT_OUT}"
                    "JUCE ${TOVIDRELL_JUCE_VERSION}" juce_applied_patches juce_stamp_text)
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
