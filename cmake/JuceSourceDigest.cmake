# One SHA-256 over JUCE's module and build-helper sources: each file's hash and
# path, sorted. It leaves out what Debian's repack of the same release strips
# (bundled codecs and image libraries, AU and AAX client code), so the fetched
# release and Debian's source of it give the same digest before any patch.

function(tovidrell_juce_source_digest source_dir out_var)
    file(GLOB_RECURSE files RELATIVE "${source_dir}" "${source_dir}/modules/*" "${source_dir}/extras/Build/*")
    list(FILTER files EXCLUDE REGEX "^modules/juce_audio_formats/codecs/(flac|oggvorbis)/")
    list(FILTER files EXCLUDE REGEX "^modules/juce_audio_plugin_client/(AU|AAX)/")
    list(FILTER files EXCLUDE REGEX "^modules/juce_graphics/image_formats/(jpglib|pnglib)/")
    list(FILTER files EXCLUDE REGEX "^modules/juce_core/zip/zlib/")
    list(FILTER files EXCLUDE REGEX "(^|/)\\.git")
    list(SORT files)

    set(listing "")
    foreach(f IN LISTS files)
        file(SHA256 "${source_dir}/${f}" h)
        string(APPEND listing "${h}  ${f}\n")
    endforeach()

    string(SHA256 digest "${listing}")
    set(${out_var} "${digest}" PARENT_SCOPE)
endfunction()
