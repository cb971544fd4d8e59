# SPDX-License-Identifier: AGPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads GCC):
#   cmake -S . -B build-windows --toolchain cmake/MinGW-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(mingw_prefix x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Linked statically, the module needs nothing but Windows itself (no MinGW runtime DLLs).
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A release carries no symbols, as an MSVC release build keeps them apart from the module.
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# What the build runs of its own Windows programs (the framework's VST3 manifest helper) runs
# under Wine, in a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix wine)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Newer Windows API headers laid over Debian's (scripts/mingw-headers.sh makes the folder).
if(DEFINED ENV{TOVIDRELL_MINGW_HEADERS})
    set(TOVIDRELL_MINGW_HEADERS "$ENV{TOVIDRELL_MINGW_HEADERS}" CACHE PATH "Windows API headers laid over MinGW-w64's")
endif()
# The Windows SDK declares what its newest Windows has; MinGW-w64 derives NTDDI_VERSION from
# _WIN32_WINNT, which the framework sets to the first Windows 10, whose headers hide the newer
# Direct2D interfaces the renderer asks Windows for at run time. Windows 10 1809 (RS5) is the
# newest its Direct2D declarations ask for. Every file gets the framework's Windows 10 as its
# target (in the framework's own words, so its definitions repeat them unchanged), or the
# version macros disagree where a file includes windows.h before the framework does.
set(mingw_flags "-DWINVER=_WIN32_WINNT_WIN10 -D_WIN32_WINNT=_WIN32_WINNT_WIN10 -DNTDDI_VERSION=0x0A000006")
if(TOVIDRELL_MINGW_HEADERS)
    string(APPEND mingw_flags " -isystem ${TOVIDRELL_MINGW_HEADERS}")
endif()
set(CMAKE_C_FLAGS_INIT "${mingw_flags}")
set(CMAKE_CXX_FLAGS_INIT "${mingw_flags}")
