# The plug-in: its identity settings, its sources, the VST3 bundle and, on
# Linux, the LV2 bundle.

# The LV2 plug-in's identity in every saved LV2 project: never change it.
set(TOVIDRELL_LV2_URI "urn:quillfen:tovidrell")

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

target_compile_definitions(ToviDrell
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=1
        JUCE_IGNORE_VST3_MISMATCHED_PARAMETER_ID_WARNING=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        $<$<PLATFORM_ID:Windows>:JUCE_USER_DEFINED_RC_FILE="${CMAKE_BINARY_DIR}/resources/ToviDrell.rc">)

target_link_libraries(ToviDrell
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        tovidrell_warnings)

# Tests, benchmarks and tools link the same compiled code the module ships.
add_library(ToviDrellShared INTERFACE)
target_link_libraries(ToviDrellShared INTERFACE ToviDrell)
target_include_directories(ToviDrellShared INTERFACE $<TARGET_PROPERTY:ToviDrell,INCLUDE_DIRECTORIES>)
target_compile_definitions(ToviDrellShared INTERFACE $<TARGET_PROPERTY:ToviDrell,COMPILE_DEFINITIONS>)

# clang links its sanitizer runtimes into executables only: an instrumented module takes
# them from the host that loads it, as the instrumented test hosts and fuzz targets do.
if((TOVIDRELL_SANITIZE OR TOVIDRELL_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_link_options(ToviDrell_VST3 PRIVATE "-Wl,-z,undefs")
    if(TARGET ToviDrell_LV2)
        target_link_options(ToviDrell_LV2 PRIVATE "-Wl,-z,undefs")
    endif()
endif()
