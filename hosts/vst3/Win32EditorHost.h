// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Opens a plug-in's editor the way a Windows DAW does: a top-level window of the host's as the
// view's parent ("HWND"), an IPlugFrame that resizes it, and the calling thread's message loop.

#include "Vst3Host.h"

#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vst3host
{

class Win32EditorWindow
{
public:
    Win32EditorWindow() = default;
    ~Win32EditorWindow();

    /** Creates the view under "editor", gives it the host's scale when above 0, makes a window of
        the view's size and attaches the view to it. */
    bool open (Vst::IEditController& controller, std::string& error, double scale = 0.0);
    void close();

    /** Runs the calling thread's message loop for the given time, as a host's GUI thread does. */
    static void pump (std::chrono::milliseconds duration);

    /** A top-level window of the host's with a client area of that size, shown, as an editor of
        any format gets for its parent; null if Windows refuses one. */
    static HWND createHostWindow (int width, int height);

    ViewRect viewSize() const { return size; }
    HWND hostWindow() const { return window; }

    /** The client area's pixels as shown on the screen, 0x00RRGGBB, row by row from the top. */
    std::vector<uint32_t> capture (int& width, int& height) const;

private:
    class Frame;

    HWND window = nullptr;
    IPtr<IPlugView> view;
    IPtr<IPlugFrame> frame;
    ViewRect size {};
};

} // namespace vst3host
