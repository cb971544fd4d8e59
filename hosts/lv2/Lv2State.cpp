// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/state/state.h>

#include <cstring>

namespace lv2host
{

std::string PluginInstance::saveState()
{
    auto* state = lilv_state_new_from_instance (
        plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* userData, uint32_t* size, uint32_t* type) -> const void*
        {
            auto& self = *static_cast<PluginInstance*> (userData);

            if (self.enabledSymbol != symbol)
                return nullptr;

            *size = sizeof (float);
            *type = self.ids->atomFloat;
            return &self.enabledValue;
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

            if (self.enabledSymbol == symbol && size == sizeof (float) && type == self.ids->atomFloat)
                std::memcpy (&self.enabledValue, value, sizeof (float));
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
