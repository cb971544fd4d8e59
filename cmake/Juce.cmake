# SPDX-License-Identifier: AGPL-3.0-or-later
# JUCE as Debian packages it (juce-modules-source and juce-modules-source-data, which
# scripts/install-deps.sh unpacks), copied into the build tree in the framework's own layout,
# checked against the tested release and given the carried framework fixes (patches/juce).
# Debian's own CMake entry point names /usr paths and a prebuilt juceaide that needs a newer C
# library than Debian 12's: the modules are added here instead, and cmake/juceaide.sh.in stands
# in for the one juceaide command the build runs (the Windows resource script).

set(TOVIDRELL_JUCE_VERSION 9.0.4)
set(TOVIDRELL_JUCE_PACKAGE_VERSION 9.0.4+ds-1)
set(TOVIDRELL_JUCE_DIGEST 948439a1bfb4f8174cbb6ffc8db16595d46bb4ee35f14bca20101627fd8af3a4)

if(DEFINED ENV{TOVIDRELL_DEPS_DIR})
    set(deps_dir "$ENV{TOVIDRELL_DEPS_DIR}")
else()
    set(deps_dir "$ENV{HOME}/.cache/tovidrell-deps")
endif()
set(TOVIDRELL_JUCE_PACKAGE_ROOT "${deps_dir}/juce-${TOVIDRELL_JUCE_PACKAGE_VERSION}" CACHE PATH
    "Where Debian's JUCE packages are unpacked (scripts/install-deps.sh build)")
set(juce_cmake_dir "${TOVIDRELL_JUCE_PACKAGE_ROOT}/usr/lib/x86_64-linux-gnu/cmake/JUCE-${TOVIDRELL_JUCE_VERSION}")
if(NOT EXISTS "${TOVIDRELL_JUCE_PACKAGE_ROOT}/usr/share/juce/modules" OR NOT EXISTS "${juce_cmake_dir}")
    message(FATAL_ERROR "Debian's JUCE ${TOVIDRELL_JUCE_PACKAGE_VERSION} is not in ${TOVIDRELL_JUCE_PACKAGE_ROOT}: "
                        "run scripts/install-deps.sh build")
endif()

# Checking that a patch's test still shows its fault means building without it.
set(TOVIDRELL_JUCE_PATCHES_LEFT_OUT "" CACHE STRING
    "Carried framework patches to leave out (names from patches/juce/series), to see their tests fail")

include("${CMAKE_CURRENT_LIST_DIR}/PatchSeries.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/JuceSourceDigest.cmake")
tovidrell_patch_set("${CMAKE_CURRENT_SOURCE_DIR}/patches/juce" series "${TOVIDRELL_JUCE_PATCHES_LEFT_OUT}"
                    "JUCE ${TOVIDRELL_JUCE_PACKAGE_VERSION}" juce_applied_patches juce_stamp_text)

# The tree keeps its place, so the compiler cache still knows the files that did not change.
set(juce_tree "${CMAKE_BINARY_DIR}/_deps/juce-src")
tovidrell_patch_stamp("${juce_tree}" juce_applied)
if(NOT juce_applied STREQUAL juce_stamp_text)
    message(STATUS "JUCE ${TOVIDRELL_JUCE_PACKAGE_VERSION} from ${TOVIDRELL_JUCE_PACKAGE_ROOT}")
    file(REMOVE_RECURSE "${juce_tree}")
    file(MAKE_DIRECTORY "${juce_tree}/extras/Build")
    file(COPY "${TOVIDRELL_JUCE_PACKAGE_ROOT}/usr/share/juce/modules" DESTINATION "${juce_tree}")
    file(COPY "${juce_cmake_dir}/" DESTINATION "${juce_tree}/extras/Build/CMake")
    tovidrell_juce_source_digest("${juce_tree}" digest)
    if(NOT digest STREQUAL TOVIDRELL_JUCE_DIGEST)
        message(FATAL_ERROR "${TOVIDRELL_JUCE_PACKAGE_ROOT} does not hold the tested JUCE ${TOVIDRELL_JUCE_PACKAGE_VERSION}: "
                            "digest ${digest}, expected ${TOVIDRELL_JUCE_DIGEST}")
    endif()
    tovidrell_apply_patch_series("${juce_tree}" "${CMAKE_CURRENT_SOURCE_DIR}/patches/juce" "${juce_applied_patches}"
                                 "${juce_stamp_text}")
endif()

set(JUCE_MODULES_DIR "${juce_tree}/modules" CACHE INTERNAL "The path to JUCE modules")
include("${juce_tree}/extras/Build/CMake/JUCEModuleSupport.cmake")
include("${JUCE_CMAKE_UTILS_DIR}/JUCEUtils.cmake")

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED GLOBAL)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/juceaide.sh.in" "${CMAKE_BINARY_DIR}/juceaide" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${CMAKE_BINARY_DIR}/juceaide")
endif()

foreach(module IN ITEMS juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
                        juce_audio_processors juce_audio_processors_headless juce_audio_utils juce_core
                        juce_data_structures juce_dsp juce_events juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module("${juce_tree}/modules/${module}" ALIAS_NAMESPACE juce)
endforeach()

set(TOVIDRELL_VST3_SDK "${juce_tree}/modules/juce_audio_processors_headless/format_types/VST3_SDK")
