#pragma once

// Checks of a plug-in editor in a host's X11 window, whatever the format: the
// picture it should show (the snapshot tool's offscreen render of the same
// state), how much of it the window shows, and pointer input sent to it.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace windowcheck
{

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

/** The editor rendered offscreen by the project's snapshot tool for the same state. */
Picture offscreenRender (double mix, float phase, float gainReduction);

/** Share of the opaque offscreen pixels that the window shows alike (each channel within 2). */
double agreement (const Picture& offscreen, const std::vector<uint32_t>& window, int x0, int y0, int x1, int y1);

/** The plug-in's own window inside the host's. */
Window childOf (Display* display, Window parent);

/** The top-level window with this title. */
Window topLevelNamed (Display* display, const std::string& title);

/** A button press or release, or a motion with the button held, sent to the plug-in's window. */
void sendPointer (Display* display, Window w, int type, int x, int y);

} // namespace windowcheck
