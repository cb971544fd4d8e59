# Run by FetchContent in the downloaded JUCE tree (cmake -P): checks that it is
# the release this project was tested with, then applies the project's carried
# framework fixes in order, failing on the first one that does not apply.
#
#   -DPATCH_DIR=<project>/patches/juce -DEXPECTED_DIGEST=<sha256>

include("${CMAKE_CURRENT_LIST_DIR}/JuceSourceDigest.cmake")

set(source_dir "${CMAKE_CURRENT_SOURCE_DIR}")
tovidrell_juce_source_digest("${source_dir}" digest)

if(NOT digest STREQUAL EXPECTED_DIGEST)
    message(FATAL_ERROR "The downloaded JUCE sources are not the tested release: digest ${digest}, expected ${EXPECTED_DIGEST}")
endif()

find_program(GIT_EXECUTABLE git REQUIRED)
file(STRINGS "${PATCH_DIR}/series" patches)

# The tree usually sits inside the project's own work tree: stop git from finding
# that repository, so that it patches this directory as plain files.
get_filename_component(parent_dir "${source_dir}" DIRECTORY)

foreach(name IN LISTS patches)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "GIT_CEILING_DIRECTORIES=${parent_dir}"
                            "${GIT_EXECUTABLE}" apply -p1 --whitespace=nowarn "${PATCH_DIR}/${name}"
                    WORKING_DIRECTORY "${source_dir}"
                    RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "patches/juce/${name} does not apply to the downloaded JUCE")
    endif()
endforeach()
