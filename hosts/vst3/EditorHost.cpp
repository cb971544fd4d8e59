#include "EditorHost.h"

#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <poll.h>

namespace vst3host
{

DisplayConnection::DisplayConnection()
{
    // A desktop host has fontconfig loaded for its own windows, so unloading a plug-in
    // never unloads the library that owns the plug-in's font caches. Asking its version
    // keeps the link to it.
    [[maybe_unused]] static const auto fontconfigVersion = FcGetVersion();
}

tresult PLUGIN_API RunLoopFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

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

namespace
{
    int xErrors = 0;

    int countXError (Display*, XErrorEvent*)
    {
        ++xErrors;
        return 0;
    }

    /** A desktop's window manager creates these; on a bare X server they would not exist,
        and the framework would hand the server property names that are None. */
    void internWindowManagerAtoms (Display* display)
    {
        const char* names[] { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_WM_MOVERESIZE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                              "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
                              "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_FULLSCREEN",
                              "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_PID", "_NET_ACTIVE_WINDOW",
                              "_XEMBED", "_XEMBED_INFO" };

        for (auto* name : names)
            XInternAtom (display, name, False);

        XSync (display, False);
    }
} // namespace

int EditorWindow::xErrorCount()
{
    return xErrors;
}

bool EditorWindow::open (Vst::IEditController& controller, std::string& error)
{
    // Hosts keep running when a plug-in's request to the X server fails.
    XSetErrorHandler (countXError);
    internWindowManagerAtoms (display);

    view = owned (controller.createView (Vst::ViewType::kEditor));

    if (view == nullptr)
    {
        error = "createView (\"editor\") gave no view";
        return false;
    }

    if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "X11EmbedWindowID not supported";
        return false;
    }

    if (view->getSize (&size) != kResultOk)
    {
        error = "getSize failed";
        return false;
    }

    const auto screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                  static_cast<unsigned> (std::max (1, size.getWidth())),
                                  static_cast<unsigned> (std::max (1, size.getHeight())),
                                  0, BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, window, "ToviDrell host");
    XMapWindow (display, window);
    XSync (display, False);

    runLoopFrame = owned (new RunLoopFrame());
    view->setFrame (runLoopFrame.get());

    if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        error = "attached failed";
        return false;
    }

    view->getSize (&size);
    return true;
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

    if (window != 0)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
        window = 0;
    }
}

std::vector<uint32_t> EditorWindow::capture (int& width, int& height)
{
    width = size.getWidth();
    height = size.getHeight();
    std::vector<uint32_t> pixels;

    XSync (display, False);
    auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    pixels.resize (static_cast<size_t> (width * height));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t> (y * width + x)] = 0xff000000u | static_cast<uint32_t> (XGetPixel (image, x, y) & 0xffffff);

    XDestroyImage (image);
    return pixels;
}

} // namespace vst3host
