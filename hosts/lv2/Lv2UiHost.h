// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Opens an LV2 plug-in's X11 UI the way Linux LV2 hosts do: suil instantiates
// it in a host window with direct access to the instance, and the host calls
// its idle interface from the GUI loop.

#include "Lv2Host.h"
#include "X11Window.h"

#include <suil/suil.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lv2host
{

class UiHost
{
public:
    UiHost (Display* display, World& world, UridMap& urids, PluginInstance& plugin);
    ~UiHost();
    UiHost (const UiHost&) = delete;
    UiHost& operator= (const UiHost&) = delete;

    /** Finds the plug-in's X11 UI, makes a window and instantiates the UI in it. A scale
        factor above 0 is given to the UI as ui:scaleFactor, as hosts on dense screens do. */
    bool open (std::string& error, float scaleFactor = 0.0f);
    void close();

    /** Gives the open UI a new ui:scaleFactor through its options interface, as when the host's
        window moves to another screen; false when the UI does not take it. */
    bool setScale (float scaleFactor);

    /** Calls the UI's idle interface for the given time, as a host's GUI loop does. */
    void idleFor (std::chrono::milliseconds duration);

    /** The size the UI asked for through ui:resize. */
    int width() const { return uiWidth; }
    int height() const { return uiHeight; }
    Window hostWindow() const { return window != nullptr ? window->id() : 0; }

    /** The window's pixels as 0xAARRGGBB, row by row. */
    std::vector<uint32_t> capture() const;

    /** The control port values the UI wrote since the last call, in order, for the host to give
        the plug-in's ports before its next run, as hosts do; and the UI's touches of a port
        (true when it grabbed the control, false when it let go). */
    std::vector<std::pair<uint32_t, float>> takePortWrites();
    std::vector<std::pair<uint32_t, bool>> touches() const;

private:
    Display* display;
    World& world;
    UridMap& urids;
    PluginInstance& plugin;

    std::unique_ptr<x11host::HostWindow> window;
    SuilHost* suilHost = nullptr;
    SuilInstance* ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    int uiWidth = 0, uiHeight = 0;

    LV2UI_Resize resize {};
    LV2UI_Touch touch {};
    mutable std::mutex writesLock; // the UI writes on the GUI thread, the host reads on its own
    std::vector<std::pair<uint32_t, float>> portWrites;
    std::vector<std::pair<uint32_t, bool>> portTouches;
    float scale = 0.0f;
    LV2_Options_Option options[2] {};
    LV2_Feature parentFeature {}, instanceFeature {}, mapFeature {}, unmapFeature {}, idleFeature {}, resizeFeature {}, touchFeature {}, optionsFeature {};
};

} // namespace lv2host
