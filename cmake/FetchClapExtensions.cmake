# SPDX-License-Identifier: AGPL-3.0-or-later
# clap-juce-extensions, which wraps the plug-in as a CLAP, at one pinned commit with the CLAP
# headers and clap-helpers that commit pins, given the carried wrapper fixes
# (patches/clap-juce-extensions). A copy of the archive in TOVIDRELL_CLAP_ARCHIVE (by default
# ../shared/deps beside the project) is taken instead of cloning it. It uses the JUCE that
# cmake/FetchJuce.cmake made available, never one of its own.

include(FetchContent)

set(TOVIDRELL_CLAP_COMMIT 51a9359315298de632cf44e9d7524940868441e6)
set(TOVIDRELL_CLAP_ARCHIVE_SHA256 8019a4190fe1f2d469fa1a925abc33a771f4b65e8435311e1dc4bc6a43f93d88)

set(TOVIDRELL_CLAP_ARCHIVE "${CMAKE_CURRENT_SOURCE_DIR}/../shared/deps/clap-juce-extensions-51a9359.tar.xz"
    CACHE FILEPATH "A local copy of the clap-juce-extensions archive, used instead of cloning it when present")

if(EXISTS "${TOVIDRELL_CLAP_ARCHIVE}")
    message(STATUS "clap-juce-extensions ${TOVIDRELL_CLAP_COMMIT} from ${TOVIDRELL_CLAP_ARCHIVE}")
    set(clap_source URL "${TOVIDRELL_CLAP_ARCHIVE}" URL_HASH SHA256=${TOVIDRELL_CLAP_ARCHIVE_SHA256})
else()
    # The commit pins its two submodules (the CLAP headers and clap-helpers), which the clone fills.
    set(clap_url "https://github.com/free-audio/clap-juce-extensions.git")
    message(STATUS "clap-juce-extensions ${TOVIDRELL_CLAP_COMMIT} from ${clap_url}")
    set(clap_source GIT_REPOSITORY "${clap_url}" GIT_TAG ${TOVIDRELL_CLAP_COMMIT}
                    GIT_SUBMODULES_RECURSE TRUE GIT_SHALLOW FALSE GIT_PROGRESS FALSE)
endif()

set(TOVIDRELL_CLAP_PATCHES_LEFT_OUT "" CACHE STRING
    "Carried wrapper patches to leave out (names from patches/clap-juce-extensions/series), to see their tests fail")

include("${CMAKE_CURRENT_LIST_DIR}/PatchSeries.cmake")
tovidrell_patch_set("${CMAKE_CURRENT_SOURCE_DIR}/patches/clap-juce-extensions" series "${TOVIDRELL_CLAP_PATCHES_LEFT_OUT}"
                    "clap-juce-extensions ${TOVIDRELL_CLAP_COMMIT}" clap_applied_patches clap_stamp_text)
set(clap_tree "${FETCHCONTENT_BASE_DIR}/clap-juce-extensions-src")
tovidrell_forget_tree_patched_otherwise("${clap_tree}" "${FETCHCONTENT_BASE_DIR}/clap-juce-extensions-subbuild" "${clap_stamp_text}")

# Its examples would fetch a JUCE of their own.
set(CLAP_JUCE_EXTENSIONS_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)

FetchContent_Declare(clap-juce-extensions
    ${clap_source}
    SOURCE_DIR "${clap_tree}"
    DOWNLOAD_EXTRACT_TIMESTAMP FALSE
    PATCH_COMMAND "${CMAKE_COMMAND}"
        "-DPATCH_DIR=${CMAKE_CURRENT_SOURCE_DIR}/patches/clap-juce-extensions"
        "-DPATCHES=${clap_applied_patches}"
        "-DSTAMP=${clap_stamp_text}"
        -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/PrepareFetchedClap.cmake")
FetchContent_MakeAvailable(clap-juce-extensions)
