// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorHost.h"

#include "EditorView.h"

#include <algorithm>
#include <poll.h>

namespace vst3host
{

tresult PLUGIN_API RunLoopFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    if (resizeWindow)
        resizeWindow (*newSize);

    return view->onSize (newSize);
}

namespace
{
    template <typename Entries, typename Handler>
    void removeEntriesOf (Entries& entries, Handler* handler)
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(), [handler] (const auto& e)
                                       { return e.handler.get() == handler; }),
                       entries.end());
    }
} // namespace

tresult PLUGIN_API RunLoopFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;

    eventHandlers.push_back ({ IPtr<Linux::IEventHandler> (handler), fd });
    return kResultTrue;
}

tresult PLUGIN_API RunLoopFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    removeEntriesOf (eventHandlers, handler);
    return kResultTrue;
}

tresult PLUGIN_API RunLoopFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;

    const std::chrono::milliseconds interval (milliseconds);
    timers.push_back ({ IPtr<Linux::ITimerHandler> (handler), interval, std::chrono::steady_clock::now() + interval });
    return kResultTrue;
}

tresult PLUGIN_API RunLoopFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    removeEntriesOf (timers, handler);
    return kResultTrue;
}

void RunLoopFrame::runFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    for (;;)
    {
        const auto now = std::chrono::steady_clock::now();

        if (now >= end)
            return;

        auto wakeAt = end;

        for (const auto& t : timers)
            wakeAt = std::min (wakeAt, t.due);

        std::vector<pollfd> fds;

        for (const auto& e : eventHandlers)
            fds.push_back ({ e.fd, POLLIN, 0 });

        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds> (wakeAt - now).count();
        poll (fds.data(), fds.size(), static_cast<int> (std::max<long long> (0, timeout)));

        // Handlers may register or unregister others while they run, so work on copies.
        const auto handlersNow = eventHandlers;

        for (const auto& p : fds)
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                for (const auto& e : handlersNow)
                    if (e.fd == p.fd)
                        e.handler->onFDIsSet (e.fd);

        const auto timersNow = timers;
        const auto after = std::chrono::steady_clock::now();

        for (const auto& t : timersNow)
        {
            if (t.due <= after)
            {
                t.handler->onTimer();

                for (auto& live : timers)
                    if (live.handler == t.handler)
                        live.due = after + live.interval;
            }
        }
    }
}

//==============================================================================
EditorWindow::EditorWindow (Display* d) : display (d) {}

EditorWindow::~EditorWindow()
{
    close();
}

bool EditorWindow::open (Vst::IEditController& controller, std::string& error, double scale)
{
    view = createEditorView (controller, kPlatformTypeX11EmbedWindowID, scale, size, error);

    if (view == nullptr)
        return false;

    window = std::make_unique<x11host::HostWindow> (display, size.getWidth(), size.getHeight());
    runLoopFrame = owned (new RunLoopFrame());
    runLoopFrame->resizeWindow = [this] (const ViewRect& r)
    {
        size = r;

        if (window != nullptr)
            window->resize (r.getWidth(), r.getHeight());
    };
    view->setFrame (runLoopFrame.get());

    if (view->attached (reinterpret_cast<void*> (window->id()), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        error = "attached failed";
        return false;
    }

    view->getSize (&size);
    return true;
}

bool EditorWindow::setScale (double scale)
{
    return view != nullptr && setContentScale (*view, scale);
}

void EditorWindow::close()
{
    if (view != nullptr)
    {
        view->removed();
        view->setFrame (nullptr);
        view = nullptr;
    }

    if (runLoopFrame != nullptr)
        runLoopFrame->runFor (std::chrono::milliseconds (20));

    runLoopFrame = nullptr;
    window = nullptr;
}

std::vector<uint32_t> EditorWindow::capture (int& width, int& height)
{
    width = size.getWidth();
    height = size.getHeight();
    return window != nullptr ? window->capture (width, height) : std::vector<uint32_t> {};
}

} // namespace vst3host
