# SPDX-License-Identifier: AGPL-3.0-or-later
# One SHA-256 over JUCE's module and build-helper sources: each file's hash and
# path, sorted. It does not depend on how the release was packed (xz or gzip,
# timestamps), so it pins the local archive and the downloaded one alike.

function(tovidrell_juce_source_digest source_dir out_var)
    file(GLOB_RECURSE files RELATIVE "${source_dir}" "${source_dir}/modules/*" "${source_dir}/extras/Build/*")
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
