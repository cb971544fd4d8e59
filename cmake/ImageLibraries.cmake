# SPDX-License-Identifier: AGPL-3.0-or-later
# Debian's repack of the framework carries no zlib, libpng or libjpeg of its own: a target links
# the system's, which the system's security updates reach. Debian has neither libpng nor libjpeg
# built for MinGW-w64, and the product loads no image: for Windows those two formats are off.
find_package(ZLIB REQUIRED)
if(NOT WIN32)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
endif()

function(tovidrell_link_image_libraries target scope)
    target_compile_definitions(${target} ${scope} JUCE_INCLUDE_ZLIB_CODE=0 JUCE_USE_WEBP=0)
    target_link_libraries(${target} PRIVATE ZLIB::ZLIB)

    if(WIN32)
        target_compile_definitions(${target} ${scope} JUCE_USE_PNG=0 JUCE_USE_JPEG=0)
    else()
        target_compile_definitions(${target} ${scope} JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0)
        target_link_libraries(${target} PRIVATE PNG::PNG JPEG::JPEG)
    endif()
endfunction()
