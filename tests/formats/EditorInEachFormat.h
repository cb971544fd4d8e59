// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Plugin.h"

#include <chrono>
#include <memory>
#include <string>

// After the test framework: Xlib defines macros such as None.
#include <X11/Xlib.h>

namespace formats
{

/** An instance's editor open in a host window, as its format's Linux hosts embed it, with the
    host's loop that serves it; closed when it goes. */
class OpenEditor
{
public:
    virtual ~OpenEditor() = default;

    /** The host's loop for the editor: its run loop, UI idle calls or main loop, for a while. */
    virtual void idleFor (std::chrono::milliseconds duration) = 0;
};

/** Opens the instance's editor in a window on the display; null, with the reason, if it does not open. */
std::unique_ptr<OpenEditor> openEditor (anyhost::Plugin& plugin, Display* display, std::string& error);

} // namespace formats
