// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

// After the test framework: Xlib defines macros such as None.
#include "WindowChecks.h"

#include "TargetPrograms.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace windowcheck
{

Picture offscreenRender (double mix, float phase, float gainReduction, float scale)
{
    // A file of this process and call alone: editor tests of both formats run side by side.
    static int calls = 0;
    const std::string raw = testing::TempDir() + "tovidrell-editor-" + std::to_string (getpid()) + "-" + std::to_string (++calls) + ".raw";
    const auto command = targetprograms::shellCommand (TOVIDRELL_SNAPSHOT_TOOL) + " --mix " + std::to_string (mix)
                         + " --phase " + std::to_string (phase) + " --gr " + std::to_string (gainReduction)
                         + " --scale " + std::to_string (scale) + " --raw " + raw;
    Picture p;

    // A failed run gives a picture of size 0 by 0 without pixels.
    if (std::system (command.c_str()) != 0)
        return p;

    std::ifstream in (raw, std::ios::binary);
    // Builds each word from its lowest byte up, whatever the machine's byte order: 01 02 03 04
    // reads as 0x04030201. Bytes past the file's end stay zero.
    auto readWord = [&]
    {
        unsigned char b[4] {};
        in.read (reinterpret_cast<char*> (b), 4);
        return (uint32_t (b[3]) << 24) | (uint32_t (b[2]) << 16) | (uint32_t (b[1]) << 8) | uint32_t (b[0]);
    };

    // Each call moves on through the file, so the order is fixed: width, height, then the pixels
    // row by row.
    p.width = static_cast<int> (readWord());
    p.height = static_cast<int> (readWord());

    // The size must fit the scale, 750 by 405 at 1.5, before it is used to allocate. A mismatch
    // returns without pixels.
    if (p.width != (int) std::lround (500 * scale) || p.height != (int) std::lround (270 * scale))
        return p;

    p.argb.resize (static_cast<size_t> (p.width * p.height));

    for (auto& px : p.argb)
        px = readWord();

    std::remove (raw.c_str());
    return p;
}

// The area runs from (x0, y0) up to but not including (x1, y1) and must lie inside the picture.
// Both images are indexed with the picture's width, so the capture must have rows of that length.
double agreement (const Picture& offscreen, const std::vector<uint32_t>& window, int x0, int y0, int x1, int y1)
{
    long compared = 0, alike = 0;

    if (window.size() != offscreen.argb.size())
        return 0.0;

    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const auto a = offscreen.argb[(size_t) (y * offscreen.width + x)];

            // A pixel that is not fully opaque has no final colour of its own to compare, so it
            // counts neither for nor against.
            if ((a >> 24) != 0xff)
                continue;

            const auto b = window[(size_t) (y * offscreen.width + x)];
            ++compared;
            auto close = true;

            // Compares blue, green and red; the window's top byte is left out. 0x80 and 0x82 are
            // alike, 0x80 and 0x83 are not.
            for (int shift : { 0, 8, 16 })
                close = close && std::abs (int ((a >> shift) & 0xff) - int ((b >> shift) & 0xff)) <= 2;

            alike += close ? 1 : 0;
        }

    // An area without opaque pixels gives 0, not a division by zero.
    return compared > 0 ? double (alike) / double (compared) : 0.0;
}

namespace
{
    bool waitFor (const std::function<void (std::chrono::milliseconds)>& runGuiLoop, std::chrono::milliseconds limit,
                  const std::function<bool()>& condition)
    {
        using namespace std::chrono_literals;

        // Counts the time asked of the GUI loop, not the clock. The loop runs before each check,
        // so a limit of 250 ms gives three rounds and a limit of zero fails without a check.
        for (auto waited = 0ms; waited < limit; waited += 100ms)
        {
            runGuiLoop (100ms);

            if (condition())
                return true;
        }

        return false;
    }
} // namespace

bool showsWithin (const std::function<void (std::chrono::milliseconds)>& runGuiLoop, const std::function<std::vector<uint32_t>()>& capture,
                  const Picture& expected, int x0, int y0, int x1, int y1, std::chrono::milliseconds limit)
{
    // The window is captured anew in each round, after the GUI loop has had time to draw.
    return waitFor (runGuiLoop, limit, [&]
                    { return agreement (expected, capture(), x0, y0, x1, y1) > 0.995; });
}

bool differsWithin (const std::function<void (std::chrono::milliseconds)>& runGuiLoop, const std::function<std::vector<uint32_t>()>& capture,
                    const Picture& picture, int x0, int y0, int x1, int y1, std::chrono::milliseconds limit)
{
    // The bound is lower than the one for showing a picture, so a share between 0.99 and 0.995
    // satisfies neither check.
    return waitFor (runGuiLoop, limit, [&]
                    { return agreement (picture, capture(), x0, y0, x1, y1) < 0.99; });
}

Window childOf (Display* display, Window parent)
{
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    Window result = 0;

    // Xlib lists children from the bottom of the stack up, so this takes the lowest one. Without a
    // child, or if the query fails, the result stays 0.
    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) && count > 0)
        result = children[0];

    // Xlib allocates the list and leaves it to the caller to free.
    if (children != nullptr)
        XFree (children);

    return result;
}

void sendPointer (Display* display, Window w, int type, int x, int y)
{
    // Button and motion events share their leading fields, including where they are.
    XEvent e {};
    e.xbutton.type = type;
    e.xbutton.display = display;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow (display);
    e.xbutton.x = x;
    e.xbutton.y = y;
    // The root position repeats the window's, so only distances between events are meaningful in
    // it, not the place on the screen.
    e.xbutton.x_root = x;
    e.xbutton.y_root = y;
    e.xbutton.same_screen = True;
    e.xbutton.time = CurrentTime;
    // X reports the buttons as they were just before the event: none at the press, the first one
    // during motion and at the release.
    e.xbutton.state = type == ButtonPress ? 0 : Button1Mask;

    // In a motion event this place holds the hint flag, so it stays zero there.
    if (type != MotionNotify)
        e.xbutton.button = Button1;

    const long mask = type == ButtonPress     ? ButtonPressMask
                      : type == ButtonRelease ? ButtonReleaseMask
                                              : PointerMotionMask | ButtonMotionMask;
    // The mask picks the clients that receive the event; with propagation on, it can pass to a
    // parent window if none selected it here.
    XSendEvent (display, w, True, mask, &e);
    // Without this the event could wait in Xlib's buffer while the caller runs the GUI loop.
    XFlush (display);
}

void dragVertically (Display* display, Window w, int x, int fromY, int toY,
                     const std::function<void (std::chrono::milliseconds)>& runGuiLoop)
{
    using namespace std::chrono_literals;
    sendPointer (display, w, ButtonPress, x, fromY);
    runGuiLoop (50ms);

    for (int step = 1; step <= 10; ++step)
    {
        // Multiplying before dividing keeps the whole-number steps even and ends exactly on toY:
        // from 100 to 45 the first move goes to 95, the tenth to 45.
        sendPointer (display, w, MotionNotify, x, fromY + (toY - fromY) * step / 10);
        runGuiLoop (15ms);
    }

    // The GUI loop does not run after the release, so a caller must run it before checking what
    // the drag did.
    sendPointer (display, w, ButtonRelease, x, toY);
}

} // namespace windowcheck
