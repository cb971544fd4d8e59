# SPDX-License-Identifier: AGPL-3.0-or-later
# A dependency's carried fixes: a series file in patches/<name>/ lists them in the order they
# apply, as paths inside that folder (a patch rebased for one tree lives in a folder named after it).
include("${CMAKE_CURRENT_LIST_DIR}/ApplyPatchSeries.cmake")

# The patches to apply (less those left out, to see their tests fail; named by file name) and a
# stamp text that changes with the release, the set and any patch's content. A change configures again.
function(tovidrell_patch_set series_dir series left_out release out_patches out_stamp)
    file(STRINGS "${series_dir}/${series}" names)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${series_dir}/${series}")
    set(listing "")
    set(applied "")
    foreach(name IN LISTS names)
        get_filename_component(file_name "${name}" NAME)
        if(name IN_LIST left_out OR file_name IN_LIST left_out)
            message(WARNING "Leaving out the carried patch ${name}")
            continue()
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${series_dir}/${name}")
        file(SHA256 "${series_dir}/${name}" h)
        string(APPEND listing "${h}  ${name}\n")
        list(APPEND applied "${name}")
    endforeach()
    string(SHA256 set_hash "${listing}")
    # A list would split the patch command into separate arguments.
    string(REPLACE ";" "," applied "${applied}")
    set(${out_patches} "${applied}" PARENT_SCOPE)
    set(${out_stamp} "${release}, patch set ${set_hash}" PARENT_SCOPE)
endfunction()
