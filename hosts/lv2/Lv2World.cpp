// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2World.h"

#include <lv2/core/lv2.h>

#include <optional>

namespace lv2host
{

UridMap::UridMap()
{
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = urids.find (std::string_view (uri));

    if (found != urids.end())
        return found->second;

    uris.emplace_back (uri);
    const auto urid = static_cast<LV2_URID> (uris.size());
    urids.emplace (uris.back(), urid);
    return urid;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

World::World (const std::string& lv2Path) : world (lilv_world_new())
{
    auto* path = lilv_new_string (world, lv2Path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
}

World::~World()
{
    for (auto& entry : nodes)
        lilv_node_free (entry.second);

    lilv_world_free (world);
}

const LilvPlugin* World::findPlugin (const std::string& pluginUri) const
{
    auto* node = lilv_new_uri (world, pluginUri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return plugin;
}

const LilvNode* World::uri (const std::string& text)
{
    auto& node = nodes[text];

    if (node == nullptr)
        node = lilv_new_uri (world, text.c_str());

    return node;
}

bool World::findControlPort (const LilvPlugin* plugin, const std::string& name, ControlPort& found)
{
    for (uint32_t i = 0, n = lilv_plugin_get_num_ports (plugin); i < n; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);

        if (! lilv_port_is_a (plugin, port, uri (LV2_CORE__ControlPort)) || ! lilv_port_is_a (plugin, port, uri (LV2_CORE__InputPort)))
            continue;

        auto* portName = lilv_port_get_name (plugin, port);
        const auto matches = portName != nullptr && name == lilv_node_as_string (portName);
        lilv_node_free (portName);

        if (! matches)
            continue;

        LilvNode *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, nullptr, &minimum, &maximum);
        found.index = i;
        found.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        found.minimum = minimum != nullptr ? lilv_node_as_float (minimum) : 0.0;
        found.maximum = maximum != nullptr ? lilv_node_as_float (maximum) : 1.0;
        lilv_node_free (minimum);
        lilv_node_free (maximum);
        return true;
    }

    return false;
}

} // namespace lv2host
