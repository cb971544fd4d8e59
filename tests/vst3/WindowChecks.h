// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Checks of a plug-in editor in a host's X11 window, whatever the format: the
// picture it should show (the snapshot tool's offscreen render of the same
// state), how much of it the window shows, and pointer input sent to it.

#include "AudioThread.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace windowcheck
{

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

/** The editor rendered offscreen by the project's snapshot tool for the same state, at a host's scale. */
Picture offscreenRender (double mix, float phase, float gainReduction, float scale = 1.0f);

/** Share of the opaque offscreen pixels that the window shows alike (each channel within 2). */
double agreement (const Picture& offscreen, const std::vector<uint32_t>& window, int x0, int y0, int x1, int y1);

/** Keeps the host's GUI loop going until the window shows the picture (more than 99.5 % of
    the area alike), or the limit passes: a loaded machine only makes it slower. */
bool showsWithin (const std::function<void (std::chrono::milliseconds)>& runGuiLoop,
                  const std::function<std::vector<uint32_t>()>& capture,
                  const Picture& expected, int x0, int y0, int x1, int y1, std::chrono::milliseconds limit);

/** The same, until the window differs from the picture (less than 99 % alike). */
bool differsWithin (const std::function<void (std::chrono::milliseconds)>& runGuiLoop,
                    const std::function<std::vector<uint32_t>()>& capture,
                    const Picture& picture, int x0, int y0, int x1, int y1, std::chrono::milliseconds limit);

/** The plug-in's own window inside the host's. */
Window childOf (Display* display, Window parent);

/** A button press or release, or a motion with the button held, sent to the plug-in's window. */
void sendPointer (Display* display, Window w, int type, int x, int y);

/** A drag with the first button from (x, fromY) up or down to (x, toY) in ten moves, the GUI loop running between them. */
void dragVertically (Display* display, Window w, int x, int fromY, int toY,
                     const std::function<void (std::chrono::milliseconds)>& runGuiLoop);

} // namespace windowcheck
