// SPDX-License-Identifier: AGPL-3.0-or-later
#include "X11Window.h"

#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace x11host
{

DisplayConnection::DisplayConnection()
{
    // A desktop host has fontconfig loaded for its own windows, so unloading a plug-in
    // never unloads the library that owns the plug-in's font caches. Asking its version
    // keeps the link to it.
    [[maybe_unused]] static const auto fontconfigVersion = FcGetVersion();
}

DisplayConnection::~DisplayConnection()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

namespace
{
    int xErrors[256] {}; // by error code

    int countXError (Display*, XErrorEvent* event)
    {
        ++xErrors[event->error_code];
        return 0;
    }
} // namespace

HostWindow::HostWindow (Display* d, int width, int height) : display (d)
{
    // Hosts keep running when a plug-in's request to the X server fails.
    XSetErrorHandler (countXError);

    const auto screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                  static_cast<unsigned> (std::max (1, width)), static_cast<unsigned> (std::max (1, height)),
                                  0, BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, window, "ToviDrell host");
    XMapWindow (display, window);
    XSync (display, False);
}

HostWindow::~HostWindow()
{
    XDestroyWindow (display, window);
    XSync (display, False);
}

void HostWindow::resize (int width, int height)
{
    XResizeWindow (display, window, (unsigned int) width, (unsigned int) height);
    XSync (display, False);
}

int HostWindow::xErrorCount()
{
    int total = 0;

    for (const auto count : xErrors)
        total += count;

    return total;
}

int HostWindow::xErrorCount (unsigned char errorCode)
{
    return xErrors[errorCode];
}

std::vector<uint32_t> HostWindow::capture (int width, int height) const
{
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

} // namespace x11host
