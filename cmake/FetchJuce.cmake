# JUCE 8.0.6 from its official repository, checked against the sources this
# project was tested with and given the carried framework fixes (patches/juce).
# scripts/install-deps.sh prepares Debian's source of the same release with the
# same fixes and points FETCHCONTENT_SOURCE_DIR_JUCE at it, so nothing is
# downloaded on a machine that ran it.

include(FetchContent)

# See cmake/JuceSourceDigest.cmake for what the digest covers.
set(TOVIDRELL_JUCE_DIGEST a38480025fe92a4ea27471a6a5916e176e38db2bd7375c3d352471ad5a03956f)

FetchContent_Declare(JUCE
    URL https://github.com/juce-framework/JUCE/archive/refs/tags/8.0.6.tar.gz
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE
    PATCH_COMMAND "${CMAKE_COMMAND}"
        "-DPATCH_DIR=${CMAKE_CURRENT_SOURCE_DIR}/patches/juce"
        "-DEXPECTED_DIGEST=${TOVIDRELL_JUCE_DIGEST}"
        -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/PrepareFetchedJuce.cmake")
FetchContent_MakeAvailable(JUCE)

# Debian's copy strips the bundled zlib, libpng and libjpeg, and its patches
# make the framework use the system's libraries instead.
if(EXISTS "${juce_SOURCE_DIR}/debian/control")
    set(TOVIDRELL_JUCE_USES_SYSTEM_LIBRARIES ON)
else()
    set(TOVIDRELL_JUCE_USES_SYSTEM_LIBRARIES OFF)
endif()

set(TOVIDRELL_VST3_SDK "${juce_SOURCE_DIR}/modules/juce_audio_processors/format_types/VST3_SDK")
