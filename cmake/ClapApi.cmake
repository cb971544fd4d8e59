# SPDX-License-Identifier: AGPL-3.0-or-later
# The CLAP interface: Debian's CLAP 1.1.1 headers, which its dpf-source package ships, and the
# project's header that adds the extensions they leave out (source/clap/ClapApi.h). The plug-in
# and the project's CLAP host both build on it.
find_path(TOVIDRELL_CLAP_HEADERS clap/entry.h
          PATHS /usr/share/dpf/distrho/src NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder holding Debian's CLAP headers (package dpf-source)")
if(NOT TOVIDRELL_CLAP_HEADERS)
    message(FATAL_ERROR "No CLAP headers in /usr/share/dpf/distrho/src: install Debian's dpf-source (scripts/install-deps.sh build)")
endif()

if(NOT TARGET clap_api)
    add_library(clap_api INTERFACE)
    target_include_directories(clap_api SYSTEM INTERFACE "${TOVIDRELL_CLAP_HEADERS}")
    target_include_directories(clap_api INTERFACE "${CMAKE_CURRENT_LIST_DIR}/../source/clap")
endif()
