// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

namespace lv2host
{

float* PluginInstance::inputControl (const char* symbol)
{
    if (enabledSymbol == symbol)
        return &enabledValue;

    for (uint32_t i = 0; i < controlValues.size(); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);

        if (lilv_port_is_a (plugin, port, world.uri (LV2_CORE__ControlPort)) && lilv_port_is_a (plugin, port, world.uri (LV2_CORE__InputPort))
            && std::strcmp (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), symbol) == 0)
            return &controlValues[i];
    }

    return nullptr;
}

std::string PluginInstance::saveState()
{
    auto* state = lilv_state_new_from_instance (
        plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* userData, uint32_t* size, uint32_t* type) -> const void*
        {
            auto* value = static_cast<PluginInstance*> (userData)->inputControl (symbol);

            if (value == nullptr)
                return nullptr;

            *size = sizeof (float);
            *type = static_cast<PluginInstance*> (userData)->ids->atomFloat;
            return value;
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

            if (auto* control = self.inputControl (symbol); control != nullptr && size == sizeof (float) && type == self.ids->atomFloat)
                std::memcpy (control, value, sizeof (float));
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
