# SPDX-License-Identifier: AGPL-3.0-or-later
# The plug-in: its identity settings, its sources, the VST3 bundle and, on
# Linux, the LV2 bundle; and the CLAP.

# The LV2 plug-in's identity in every saved LV2 project: never change it.
set(TOVIDRELL_LV2_URI "urn:quillfen:tovidrell")
# The CLAP's identity in every saved project: never change it either.
set(TOVIDRELL_CLAP_ID "com.quillfen.tovidrell")

set(formats VST3)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND formats LV2)
endif()

juce_add_plugin(ToviDrell
    PRODUCT_NAME "ToviDrell"
    PLUGIN_NAME "ToviDrell"
    COMPANY_NAME "Quillfen"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    COMPANY_COPYRIGHT ""
    DESCRIPTION "Ducks the audio on every quarter note, in time with the host"
    PLUGIN_MANUFACTURER_CODE Qlfn
    PLUGIN_CODE TvDl
    VERSION ${PROJECT_VERSION}
    FORMATS ${formats}
    LV2URI "${TOVIDRELL_LV2_URI}"
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_AUTO_MANIFEST TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(ToviDrell PRIVATE
    source/processor/DuckEnvelope.cpp
    source/processor/MixText.cpp
    source/processor/SavedState.cpp
    source/processor/ToviDrellAudioProcessor.cpp
    source/editor/EditorLayout.cpp
    source/editor/FlatLookAndFeel.cpp
    source/editor/EditorPainting.cpp
    source/editor/ToviDrellAudioProcessorEditor.cpp)

target_include_directories(ToviDrell PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")

# The version resource carries exactly the strings the Windows shell shows, and
# both fixed versions; the manifest asks for no elevation and Common Controls 6.
configure_file(resources/ToviDrell.rc.in "${CMAKE_BINARY_DIR}/resources/ToviDrell.rc" @ONLY)
configure_file(resources/ToviDrell.manifest "${CMAKE_BINARY_DIR}/resources/ToviDrell.manifest" COPYONLY)

set(rc_file "${CMAKE_BINARY_DIR}/resources/ToviDrell.rc")
set(rc_file_definition "")
if(WIN32 AND MSVC)
    set(rc_file_definition "JUCE_USER_DEFINED_RC_FILE=\"${rc_file}\"")
endif()

target_compile_definitions(ToviDrell
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=1
        JUCE_IGNORE_VST3_MISMATCHED_PARAMETER_ID_WARNING=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        # Debian's framework names a plug-in's LV2 URI after its name unless it is defined
        # before the generated one is read.
        JucePlugin_LV2URI="${TOVIDRELL_LV2_URI}"
        # LV2 hosts file the plug-in under "envelope", a kind of dynamics effect: it applies an
        # envelope to its input. Its licence goes with its metadata.
        JUCE_LV2_PLUGIN_CLASS="lv2:EnvelopePlugin"
        JUCE_LV2_LICENSE_URI="http://spdx.org/licenses/AGPL-3.0-or-later"
        ${rc_file_definition})

# GNU windres hands its definitions to the preprocessor through a shell, unquoted, so the quotes
# around the file's name need one more escape; it looks for the files a script names in its
# include folders.
if(WIN32 AND NOT MSVC)
    target_compile_definitions(ToviDrell_rc_lib PRIVATE "JUCE_USER_DEFINED_RC_FILE=\\\"${rc_file}\\\"")
    target_include_directories(ToviDrell_rc_lib PRIVATE "${CMAKE_BINARY_DIR}/resources")
endif()
# The framework's script includes the product's, which no compiler reports as a dependency: a
# new version or manifest would otherwise leave the old resources in the module.
if(WIN32)
    get_target_property(framework_rc_sources ToviDrell_rc_lib SOURCES)
    set_source_files_properties(${framework_rc_sources} PROPERTIES
        OBJECT_DEPENDS "${rc_file};${CMAKE_BINARY_DIR}/resources/ToviDrell.manifest")
endif()

target_link_libraries(ToviDrell
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        tovidrell_warnings)

include(cmake/ImageLibraries.cmake)
tovidrell_link_image_libraries(ToviDrell PUBLIC)

# The CLAP: the same processor behind the project's own CLAP client (source/clap) on the CLAP
# headers Debian ships. "tremolo" is the format's standard feature for a periodic volume
# modulation, which tempo-synced ducking is; hosts file it under modulation effects.
include(cmake/ClapApi.cmake)
add_library(ToviDrell_CLAP MODULE
    source/clap/ClapEntry.cpp
    source/clap/ClapExtensions.cpp
    source/clap/ClapInstance.cpp
    source/clap/ClapEditor.cpp
    source/clap/ClapMessageLoop.cpp
    source/clap/ClapPlayHead.cpp)
target_link_libraries(ToviDrell_CLAP PRIVATE ToviDrellShared clap_api tovidrell_warnings
                                             juce::juce_recommended_config_flags juce::juce_recommended_lto_flags)
target_compile_definitions(ToviDrell_CLAP PRIVATE
    TOVIDRELL_CLAP_ID="${TOVIDRELL_CLAP_ID}"
    TOVIDRELL_CLAP_FEATURES=CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,CLAP_PLUGIN_FEATURE_TREMOLO,CLAP_PLUGIN_FEATURE_STEREO,CLAP_PLUGIN_FEATURE_MONO)
set_target_properties(ToviDrell_CLAP PROPERTIES
    PREFIX "" SUFFIX ".clap" OUTPUT_NAME ToviDrell
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/ToviDrell_artefacts/$<CONFIG>/CLAP"
    POSITION_INDEPENDENT_CODE TRUE
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(ToviDrell_CLAP PRIVATE "-Wl,--no-undefined")
endif()
add_dependencies(ToviDrell_All ToviDrell_CLAP)

# Tests, benchmarks and tools link the same compiled code the module ships.
add_library(ToviDrellShared INTERFACE)
target_link_libraries(ToviDrellShared INTERFACE ToviDrell)
target_include_directories(ToviDrellShared INTERFACE $<TARGET_PROPERTY:ToviDrell,INCLUDE_DIRECTORIES>)
target_compile_definitions(ToviDrellShared INTERFACE $<TARGET_PROPERTY:ToviDrell,COMPILE_DEFINITIONS>)

# clang links its sanitizer runtimes into executables only: an instrumented module takes
# them from the host that loads it, as the instrumented test hosts and fuzz targets do.
if((TOVIDRELL_SANITIZE OR TOVIDRELL_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    foreach(format_target ToviDrell_VST3 ToviDrell_LV2 ToviDrell_CLAP)
        if(TARGET ${format_target})
            target_link_options(${format_target} PRIVATE "-Wl,-z,undefs")
        endif()
    endforeach()
endif()

# `cmake --install . --component plugin` puts the two bundles and the CLAP where Linux hosts
# look system-wide (/usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap under the /usr prefix), as the
# Debian package does. The component leaves out what the framework's own build would install
# (its headers and tools).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    install(DIRECTORY "$<TARGET_FILE_DIR:ToviDrell_VST3>/../../" DESTINATION lib/vst3/ToviDrell.vst3
            USE_SOURCE_PERMISSIONS COMPONENT plugin)
    install(DIRECTORY "$<TARGET_FILE_DIR:ToviDrell_LV2>/" DESTINATION lib/lv2/ToviDrell.lv2
            USE_SOURCE_PERMISSIONS COMPONENT plugin)
    install(FILES "$<TARGET_FILE:ToviDrell_CLAP>" DESTINATION lib/clap
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT plugin)
endif()
