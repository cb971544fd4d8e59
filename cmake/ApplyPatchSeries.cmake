# SPDX-License-Identifier: AGPL-3.0-or-later
# Applies carried patches in order to an unpacked dependency tree, failing on the first one
# that does not apply, and stamps the tree. Included by cmake/Juce.cmake.

# What the tree was stamped with when its patches were applied; empty for a pristine tree.
function(tovidrell_patch_stamp source_dir out)
    set(applied "")
    if(EXISTS "${source_dir}/.tovidrell-patched")
        file(READ "${source_dir}/.tovidrell-patched" applied)
    endif()
    set(${out} "${applied}" PARENT_SCOPE)
endfunction()

function(tovidrell_apply_patch_series source_dir patch_dir patches stamp_text)
    find_program(GIT_EXECUTABLE git REQUIRED)

    # The tree usually sits inside the project's own work tree: stop git from finding
    # that repository, so that it patches this directory as plain files.
    get_filename_component(parent_dir "${source_dir}" DIRECTORY)
    get_filename_component(series_name "${patch_dir}" NAME)

    string(REPLACE "," ";" patches "${patches}")
    foreach(name IN LISTS patches)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E env "GIT_CEILING_DIRECTORIES=${parent_dir}"
                                "${GIT_EXECUTABLE}" apply -p1 --whitespace=nowarn "${patch_dir}/${name}"
                        WORKING_DIRECTORY "${source_dir}"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "patches/${series_name}/${name} no longer applies to this release: check whether it fixed the fault, then drop or rebase the patch")
        endif()
    endforeach()

    file(WRITE "${source_dir}/.tovidrell-patched" "${stamp_text}")
endfunction()
