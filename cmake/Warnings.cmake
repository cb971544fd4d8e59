# SPDX-License-Identifier: AGPL-3.0-or-later
# The framework's recommended warnings, for every target the project compiles.
add_library(tovidrell_warnings INTERFACE)
target_link_libraries(tovidrell_warnings INTERFACE juce::juce_recommended_warning_flags)

# Third-party sources the project compiles itself (the VST3 SDK's) keep their own warnings out.
function(tovidrell_third_party_sources)
    if(MSVC)
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "/w")
    else()
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-w")
    endif()
endfunction()
