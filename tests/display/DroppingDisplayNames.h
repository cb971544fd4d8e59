// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Where the dropped-display test's server listens, shared with the preloaded shim.

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace droppingdisplay
{
/** The environment variable that names the dropping display's number to the shim. */
inline constexpr const char* numberVariable = "TOVIDRELL_DROPPING_DISPLAY";

/** The socket of X display :number; libxcb tries it first in the abstract namespace, where the test's server listens. */
inline std::string socketName (int number) { return "/tmp/.X11-unix/X" + std::to_string (number); }

/** Where the shim asks the server to hang up on the display's clients. */
inline std::string controlName (int number) { return "tovidrell-dropping-display-" + std::to_string (number); }

/** An abstract socket address for the name, with its length. */
inline std::pair<sockaddr_un, socklen_t> abstractAddress (const std::string& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto size = std::min (name.size(), sizeof (address.sun_path) - 1);
    std::memcpy (address.sun_path + 1, name.data(), size);
    return { address, static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + 1 + size) };
}
} // namespace droppingdisplay
