// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapFixture.h"

// After the test framework: Xlib defines macros such as None.
#include "X11Window.h"

#include <memory>

namespace claptest
{
/** The editor opened through the GUI extension in a host window of its size, as a Linux CLAP
    host embeds it, and destroyed with it. */
class ClapEditorWindow
{
public:
    ClapEditorWindow (Display* display, PluginInstance& instanceIn, double scale) : instance (instanceIn)
    {
        gui = instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);

        if (gui == nullptr || ! gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false)
            || ! gui->create (instance.plugin, CLAP_WINDOW_API_X11, false))
            return;

        created = true;
        gui->set_scale (instance.plugin, scale);

        if (! gui->get_size (instance.plugin, &width, &height))
            return;

        window = std::make_unique<x11host::HostWindow> (display, (int) width, (int) height);
        clap_window parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window->id();
        shown = gui->set_parent (instance.plugin, &parent) && gui->show (instance.plugin);
    }

    ~ClapEditorWindow()
    {
        if (created)
            gui->destroy (instance.plugin);
    }

    ClapEditorWindow (const ClapEditorWindow&) = delete;
    ClapEditorWindow& operator= (const ClapEditorWindow&) = delete;

    PluginInstance& instance;
    const clap_plugin_gui* gui = nullptr;
    bool created = false, shown = false;
    uint32_t width = 0, height = 0;
    std::unique_ptr<x11host::HostWindow> window;
};

} // namespace claptest
