// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2UiHost.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>
#include <thread>
#include <vector>

namespace lv2host
{

UiHost::UiHost (Display* d, World& w, UridMap& u, PluginInstance& p)
    : display (d), world (w), urids (u), plugin (p)
{
}

UiHost::~UiHost()
{
    close();
}

bool UiHost::open (std::string& error, float scaleFactor)
{
    const auto* x11UiType = world.uri (LV2_UI__X11UI);
    const LilvUI* chosen = nullptr;
    const LilvNode* chosenType = nullptr;
    auto* uis = lilv_plugin_get_uis (plugin.plugin);

    LILV_FOREACH (uis, i, uis)
    {
        const auto* candidate = lilv_uis_get (uis, i);

        if (lilv_ui_is_supported (candidate, suil_ui_supported, x11UiType, &chosenType) != 0)
        {
            chosen = candidate;
            break;
        }
    }

    if (chosen == nullptr)
    {
        lilv_uis_free (uis);
        error = "no UI that embeds in an X11 window";
        return false;
    }

    // The UI tells its size through ui:resize while it is made; the window follows.
    window = std::make_unique<x11host::HostWindow> (display, 1, 1);
    resize.handle = this;
    resize.ui_resize = [] (LV2UI_Feature_Handle handle, int w, int h)
    {
        auto& self = *static_cast<UiHost*> (handle);
        self.uiWidth = w;
        self.uiHeight = h;
        self.window->resize (w, h);
        return 0;
    };

    parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (window->id()) };
    instanceFeature = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) };
    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    idleFeature = { LV2_UI__idleInterface, nullptr };
    resizeFeature = { LV2_UI__resize, &resize };
    touch = { this, [] (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
              {
                  auto& self = *static_cast<UiHost*> (handle);
                  const std::scoped_lock lock { self.writesLock };
                  self.portTouches.emplace_back (port, grabbed);
              } };
    touchFeature = { LV2_UI__touch, &touch };
    std::vector<const LV2_Feature*> features { &parentFeature, &instanceFeature, &mapFeature, &unmapFeature, &idleFeature, &resizeFeature, &touchFeature };

    if (scaleFactor > 0.0f)
    {
        scale = scaleFactor;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scale };
        options[1] = {}; // the list ends with an empty option
        optionsFeature = { LV2_OPTIONS__options, options };
        features.push_back (&optionsFeature);
    }

    features.push_back (nullptr);

    // A float for a control port (protocol 0) is the host's value of that port from then on.
    suilHost = suil_host_new ([] (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
                              {
                                  if (protocol != 0 || size != sizeof (float) || buffer == nullptr)
                                      return;

                                  auto& self = *static_cast<UiHost*> (controller);
                                  float value;
                                  std::memcpy (&value, buffer, sizeof (float));
                                  const std::scoped_lock lock { self.writesLock };
                                  self.portWrites.emplace_back (port, value);
                              },
                              nullptr, nullptr, nullptr);

    auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (chosen)), nullptr);
    auto* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (chosen)), nullptr);

    ui = suil_instance_new (suilHost, this, LV2_UI__X11UI, lilv_node_as_uri (lilv_plugin_get_uri (plugin.plugin)),
                            lilv_node_as_uri (lilv_ui_get_uri (chosen)), lilv_node_as_uri (chosenType),
                            bundlePath, binaryPath, features.data());

    lilv_free (bundlePath);
    lilv_free (binaryPath);
    lilv_uis_free (uis);

    if (ui == nullptr)
    {
        error = "suil could not instantiate the UI";
        return false;
    }

    idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (ui, LV2_UI__idleInterface));
    return true;
}

bool UiHost::setScale (float scaleFactor)
{
    const auto* interface = ui != nullptr ? static_cast<const LV2_Options_Interface*> (suil_instance_extension_data (ui, LV2_OPTIONS__interface))
                                          : nullptr;

    if (interface == nullptr || interface->set == nullptr)
        return false;

    scale = scaleFactor;
    const LV2_Options_Option changed[] { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scale },
                                         {} };
    return interface->set (suil_instance_get_handle (ui), changed) == LV2_OPTIONS_SUCCESS;
}

void UiHost::close()
{
    if (ui != nullptr)
    {
        suil_instance_free (ui);
        ui = nullptr;
    }

    if (suilHost != nullptr)
    {
        suil_host_free (suilHost);
        suilHost = nullptr;
    }

    idle = nullptr;
    window = nullptr;
}

void UiHost::idleFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    do
    {
        if (idle != nullptr && ui != nullptr)
            idle->idle (suil_instance_get_handle (ui));

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < end);
}

std::vector<uint32_t> UiHost::capture() const
{
    return window != nullptr ? window->capture (uiWidth, uiHeight) : std::vector<uint32_t> {};
}

std::vector<std::pair<uint32_t, float>> UiHost::takePortWrites()
{
    const std::scoped_lock lock { writesLock };
    return std::exchange (portWrites, {});
}

std::vector<std::pair<uint32_t, bool>> UiHost::touches() const
{
    const std::scoped_lock lock { writesLock };
    return portTouches;
}

} // namespace lv2host
