// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

namespace lv2host
{

int PluginInstance::inputControl (const char* symbol) const
{
    for (const auto port : inputControls)
        if (std::strcmp (lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, port))), symbol) == 0)
            return static_cast<int> (port);

    return -1;
}

std::string PluginInstance::saveState()
{
    // The host's values as they are now, which the audio thread may go on changing meanwhile.
    savedControls = controls();

    auto* state = lilv_state_new_from_instance (
        plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* userData, uint32_t* size, uint32_t* type) -> const void*
        {
            auto& self = *static_cast<PluginInstance*> (userData);
            const auto port = self.inputControl (symbol);

            if (port < 0)
                return nullptr;

            *size = sizeof (float);
            *type = self.ids->atomFloat;
            return &self.savedControls[static_cast<size_t> (port)];
        },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features->get());

    if (state == nullptr)
        return {};

    auto* text = lilv_state_to_string (world.world, &urids.mapFeature, &urids.unmapFeature, state, "urn:lv2host:state", nullptr);
    std::string result (text != nullptr ? text : "");
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

PluginInstance::ParsedState PluginInstance::parseState (const std::string& turtle)
{
    return ParsedState (lilv_state_new_from_string (world.world, &urids.mapFeature, turtle.c_str()), lilv_state_free);
}

void PluginInstance::applyState (LilvState& state)
{
    lilv_state_restore (
        &state, instance,
        [] (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
        {
            auto& self = *static_cast<PluginInstance*> (userData);

            if (const auto port = self.inputControl (symbol); port >= 0 && size == sizeof (float) && type == self.ids->atomFloat)
            {
                float control;
                std::memcpy (&control, value, sizeof (float));
                self.setControl (static_cast<uint32_t> (port), control);
            }
        },
        this, 0, features->get());
}

bool PluginInstance::restoreState (const std::string& turtle)
{
    auto state = parseState (turtle);

    if (state == nullptr)
        return false;

    applyState (*state);
    return true;
}

} // namespace lv2host
