// SPDX-License-Identifier: AGPL-3.0-or-later
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapMessageLoop.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
 #include <juce_events/native/juce_EventLoopInternal_linux.h>

 #include <optional>
 #include <vector>

// While attached on Linux or BSD, JUCE's event loop runs on the host's thread. attach() registers
// JUCE's file descriptors with the host, which reports a ready one through onFd(), and there its
// callback runs. A change in JUCE's set registers it afresh, and detach() undoes it all. On other
// platforms the same methods are empty.
class ClapMessageLoop::Impl final : private juce::LinuxEventLoopInternal::Listener
{
public:
    ~Impl() override { detach(); }

    void attach (const clap_host* hostIn, const clap_host_posix_fd_support& fdsIn)
    {
        // A second attach changes nothing, and a host lacking either function leaves the loop on
        // JUCE's own thread.
        if (hostDriven.has_value() || fdsIn.register_fd == nullptr || fdsIn.unregister_fd == nullptr)
            return;

        host = hostIn;
        // Only the address is kept, so the host's table must outlive the attachment.
        fds = &fdsIn;
        hostDriven.emplace();
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        registerAll();
    }

    void detach()
    {
        if (! hostDriven.has_value())
            return;

        // Listening stops first, so that no change of descriptors can register them again after
        // unregisterAll().
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        unregisterAll();
        // The last editor to close hands the framework's work back to its own thread.
        hostDriven.reset();
    }

    void onFd (int fd)
    {
        // A call arriving after detach() is ignored.
        if (! hostDriven.has_value())
            return;

        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

private:
    void fdCallbacksChanged() override
    {
        // Replaces the whole set: with 5 and 7 registered and JUCE now on 5 and 9, both old ones
        // go, then 5 and 9 are added.
        unregisterAll();
        registerAll();
    }

    void registerAll()
    {
        // Only descriptors the host accepted are remembered, so only those are unregistered later.
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fds->register_fd (host, fd, CLAP_POSIX_FD_READ))
                registered.push_back (fd);
    }

    void unregisterAll()
    {
        for (const auto fd : registered)
            fds->unregister_fd (host, fd);

        registered.clear();
    }

    juce::SharedResourcePointer<juce::detail::MessageThread> messageThread;
    std::optional<juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop>> hostDriven;
    const clap_host* host = nullptr;
    const clap_host_posix_fd_support* fds = nullptr;
    std::vector<int> registered;
};

#else

class ClapMessageLoop::Impl final
{
public:
    void attach (const clap_host*, const clap_host_posix_fd_support&) {}
    void detach() {}
    void onFd (int) {}
};

#endif

ClapMessageLoop::ClapMessageLoop() : impl (std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete.
ClapMessageLoop::~ClapMessageLoop() = default;

void ClapMessageLoop::attachToHost (const clap_host* host, const clap_host_posix_fd_support& fds) { impl->attach (host, fds); }
void ClapMessageLoop::detachFromHost() { impl->detach(); }
void ClapMessageLoop::onFd (int fd) { impl->onFd (fd); }
