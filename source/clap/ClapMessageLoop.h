// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapApi.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Where the framework's messages, timers and window events run. On Linux, a thread of the
    framework's own that sleeps while nothing happens; while an editor is open in a host that
    serves file descriptors, the host's main thread instead, woken by the framework's descriptors
    through the host's reactor, so that the editor lives on the thread the host calls it on.
    Elsewhere the host's own message loop runs them, and this does nothing.
*/
class ClapMessageLoop final
{
public:
    ClapMessageLoop();
    ~ClapMessageLoop();

    void attachToHost (const clap_host* host, const clap_host_posix_fd_support& fds);
    void detachFromHost();

    /** A descriptor the host's reactor saw ready, on the host's main thread. */
    void onFd (int fd);

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapMessageLoop)
};
