// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What a Linux host does with X11 for a plug-in's editor, whatever the format:
// a display connection, a top-level window to embed the editor in, and a
// capture of the window's pixels.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace x11host
{

/** A connection to the X server that DISPLAY names; null display when there is none. */
struct DisplayConnection
{
    DisplayConnection();
    ~DisplayConnection();
    DisplayConnection (const DisplayConnection&) = delete;
    DisplayConnection& operator= (const DisplayConnection&) = delete;

    Display* display = XOpenDisplay (nullptr);
};

/** A top-level window that a plug-in's editor embeds itself in. */
class HostWindow
{
public:
    HostWindow (Display* display, int width, int height);
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    Window id() const { return window; }

    /** Resizes the window, as a host does when the editor asks for another size. */
    void resize (int width, int height);

    /** The window's pixels as 0xAARRGGBB, row by row, from its top-left corner. */
    std::vector<uint32_t> capture (int width, int height) const;

    /** X requests that failed, counted instead of ending the process: all of them, or those of one error code. */
    static int xErrorCount();
    static int xErrorCount (unsigned char errorCode);

private:
    Display* display;
    Window window = 0;
};

} // namespace x11host
