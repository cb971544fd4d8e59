// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Plugin.h"

#include <chrono>
#include <memory>
#include <string>

#if defined(_WIN32)
struct EditorDisplayOnWindows; // editors open in the desktop's windows: there is no display to connect to
using Display = EditorDisplayOnWindows;
#else
// After the test framework: Xlib defines macros such as None.
#include <X11/Xlib.h>
#endif

namespace formats
{

/** Where editors open, as each platform's hosts open them: a connection to the X display on
    Linux, the desktop on Windows. */
class EditorScreen
{
public:
    EditorScreen();
    ~EditorScreen();
    EditorScreen (const EditorScreen&) = delete;
    EditorScreen& operator= (const EditorScreen&) = delete;

    bool isOpen() const;
    Display* display() const { return connection; }

private:
    struct Connection;
    std::unique_ptr<Connection> owned;
    Display* connection = nullptr;
};

/** An instance's editor open in a host window, as its format's hosts embed it, with the host's
    loop that serves it; closed when it goes. */
class OpenEditor
{
public:
    virtual ~OpenEditor() = default;

    /** The host's loop for the editor: its run loop, UI idle calls or main loop, for a while. */
    virtual void idleFor (std::chrono::milliseconds duration) = 0;
};

/** Opens the instance's editor in a window on the screen; null, with the reason, if it does not open. */
std::unique_ptr<OpenEditor> openEditor (anyhost::Plugin& plugin, Display* display, std::string& error);

} // namespace formats
