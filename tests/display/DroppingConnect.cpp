// SPDX-License-Identifier: AGPL-3.0-or-later
// Preloaded into a host process by the dropped-display test. On a connection to
// the X display whose number TOVIDRELL_DROPPING_DISPLAY gives, the client's first
// write tells the test's server (by connecting to its control socket) to hang up,
// and waits until it has: the write meets a closed peer every time, as it does
// when a resetting X server drops a client that is setting up.

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "DroppingDisplayNames.h"

namespace
{
constexpr int maxTrackedFd = 4096;
std::atomic<bool> toTheDroppingDisplay[maxTrackedFd] {};

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

using Connect = int (*) (int, const sockaddr*, socklen_t);
const auto realConnect = next<Connect> ("connect");

int droppingDisplayNumber()
{
    const auto* number = std::getenv (droppingdisplay::numberVariable);
    return number != nullptr ? std::atoi (number) : -1;
}

bool isTheDroppingDisplay (const sockaddr* address, socklen_t length)
{
    const auto number = droppingDisplayNumber();

    if (number < 0 || address == nullptr)
        return false;

    const auto expected = droppingdisplay::abstractAddress (droppingdisplay::socketName (number));
    return length == expected.second && std::memcmp (address, &expected.first, length) == 0;
}

void askTheServerToHangUp()
{
    const auto control = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = droppingdisplay::abstractAddress (droppingdisplay::controlName (droppingDisplayNumber()));
    realConnect (control, reinterpret_cast<const sockaddr*> (&address.first), address.second);
    close (control);
}
} // namespace

extern "C" int connect (int fd, const sockaddr* address, socklen_t length)
{
    const auto result = realConnect (fd, address, length);

    if (fd >= 0 && fd < maxTrackedFd)
        toTheDroppingDisplay[fd] = result == 0 && isTheDroppingDisplay (address, length);

    return result;
}

extern "C" ssize_t writev (int fd, const iovec* buffers, int count)
{
    static const auto realWritev = next<ssize_t (*) (int, const iovec*, int)> ("writev");

    if (fd >= 0 && fd < maxTrackedFd && toTheDroppingDisplay[fd].exchange (false))
    {
        askTheServerToHangUp();
        pollfd hangUp { fd, POLLRDHUP, 0 };
        poll (&hangUp, 1, 10000);
    }

    return realWritev (fd, buffers, count);
}
