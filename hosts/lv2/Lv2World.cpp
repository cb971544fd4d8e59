// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2World.h"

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

std::vector<std::string> World::writableProperties (const LilvPlugin* plugin)
{
    std::vector<std::string> properties;
    auto* found = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), uri ("http://lv2plug.in/ns/ext/patch#writable"), nullptr);

    LILV_FOREACH (nodes, i, found)
        if (const auto* node = lilv_nodes_get (found, i); lilv_node_is_uri (node))
            properties.emplace_back (lilv_node_as_uri (node));

    lilv_nodes_free (found);
    return properties;
}

bool World::findWritableProperty (const LilvPlugin* plugin, const std::string& label, Property& found)
{
    const auto valueOf = [this] (const LilvNode* subject, const char* predicate, auto&& read)
    {
        auto* value = lilv_world_get (world, subject, uri (predicate), nullptr);
        const auto result = value != nullptr ? read (value) : decltype (read (value)) {};
        lilv_node_free (value);
        return result;
    };

    for (const auto& property : writableProperties (plugin))
    {
        const auto* subject = uri (property);
        const auto name = valueOf (subject, "http://www.w3.org/2000/01/rdf-schema#label",
                                   [] (const LilvNode* n) { return std::string (lilv_node_as_string (n)); });

        if (name != label)
            continue;

        const auto number = [] (const LilvNode* n) { return std::optional<double> (lilv_node_as_float (n)); };
        found.uri = property;
        found.minimum = valueOf (subject, "http://lv2plug.in/ns/lv2core#minimum", number).value_or (0.0);
        found.maximum = valueOf (subject, "http://lv2plug.in/ns/lv2core#maximum", number).value_or (1.0);
        return true;
    }

    return false;
}

} // namespace lv2host
