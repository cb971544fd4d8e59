// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Opens a plug-in's editor the way a Linux DAW does: an X11 window as parent,
// an IPlugFrame that also offers the host's run loop, and a loop that services
// the plug-in's file descriptors and timers on the calling thread.

#include "Vst3Host.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include "X11Window.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vst3host
{

class RunLoopFrame final : public U::Implements<U::Directly<IPlugFrame, Linux::IRunLoop>>
{
public:
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override;

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override;

    /** Services descriptors and timers for the given time. */
    void runFor (std::chrono::milliseconds duration);

    size_t numEventHandlers() const { return eventHandlers.size(); }

    /** What the host does to its window before the view takes a size it asked for. */
    std::function<void (const ViewRect&)> resizeWindow;

private:
    struct EventEntry
    {
        IPtr<Linux::IEventHandler> handler;
        int fd;
    };
    struct TimerEntry
    {
        IPtr<Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    std::vector<EventEntry> eventHandlers;
    std::vector<TimerEntry> timers;
};

//==============================================================================
/** An X11 top-level window hosting a plug-in view. */
class EditorWindow
{
public:
    explicit EditorWindow (Display* display);
    ~EditorWindow();

    /** Creates the view under "editor", attaches it and sizes the window to it. A scale above 0
        is given to the view first, as hosts on dense screens do. */
    bool open (Vst::IEditController& controller, std::string& error, double scale = 0.0);
    void close();

    /** Gives the open view the host's new scale, as when its window moves to another screen;
        the view asks for the size it needs at that scale. False when the view does not take it. */
    bool setScale (double scale);

    ViewRect viewSize() const { return size; }
    Window hostWindow() const { return window != nullptr ? window->id() : 0; }
    RunLoopFrame& frame() { return *runLoopFrame; }

    /** The window's pixels as 0xAARRGGBB, row by row. */
    std::vector<uint32_t> capture (int& width, int& height);

private:
    Display* display;
    std::unique_ptr<x11host::HostWindow> window;
    IPtr<IPlugView> view;
    IPtr<RunLoopFrame> runLoopFrame;
    ViewRect size {};
};

} // namespace vst3host
