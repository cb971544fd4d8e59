# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by FetchContent in the unpacked JUCE tree (cmake -P): checks that it is
# the release this project was tested with, then applies the project's carried
# framework fixes in order, failing on the first one that does not apply.
#
#   -DPATCH_DIR=<project>/patches/juce -DPATCHES=<name>,<name>,... -DEXPECTED_DIGEST=<sha256> -DSTAMP=<text>

cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/JuceSourceDigest.cmake")

set(source_dir "${CMAKE_CURRENT_SOURCE_DIR}")
string(REPLACE "," ";" patches "${PATCHES}")

# cmake/FetchJuce.cmake unpacks the release afresh for another patch set, so a tree
# stamped with this one is done (CMake runs this step again when its command changes).
set(stamp "${source_dir}/.tovidrell-patched")
if(EXISTS "${stamp}")
    file(READ "${stamp}" applied)
    if(applied STREQUAL STAMP)
        return()
    endif()
    message(FATAL_ERROR "The JUCE tree carries another patch set (${applied}): remove ${source_dir}")
endif()
tovidrell_juce_source_digest("${source_dir}" digest)

if(NOT digest STREQUAL EXPECTED_DIGEST)
    message(FATAL_ERROR "The unpacked JUCE sources are not the tested release: digest ${digest}, expected ${EXPECTED_DIGEST}")
endif()

find_program(GIT_EXECUTABLE git REQUIRED)

# The tree usually sits inside the project's own work tree: stop git from finding
# that repository, so that it patches this directory as plain files.
get_filename_component(parent_dir "${source_dir}" DIRECTORY)

foreach(name IN LISTS patches)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "GIT_CEILING_DIRECTORIES=${parent_dir}"
                            "${GIT_EXECUTABLE}" apply -p1 --whitespace=nowarn "${PATCH_DIR}/${name}"
                    WORKING_DIRECTORY "${source_dir}"
                    RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "patches/juce/${name} no longer applies to this JUCE release: check whether the framework fixed the fault, then drop or rebase the patch")
    endif()
endforeach()

file(WRITE "${stamp}" "${STAMP}")
