// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Plugin.h"
#include "Vst3Host.h"

namespace vst3host
{

/** A VST3 instance behind the format-neutral interface: parameters through the controller and a
    process call of no samples, as hosts send changes while audio is stopped. */
class AnyPlugin final : public anyhost::Plugin
{
public:
    explicit AnyPlugin (std::unique_ptr<PluginInstance> instance);

    const char* format() const override { return "VST3"; }
    bool prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout) override;
    void deactivate() override;
    bool activate() override;
    bool process (anyhost::Channels& main, anyhost::Channels* sidechain, const anyhost::Block& block) override;
    std::vector<uint8_t> saveState() override;
    bool restoreState (const std::vector<uint8_t>& bytes) override;
    bool setParameter (const std::string& name, double normalised) override;
    double parameter (const std::string& name) override;
    int parameterIndex (const std::string& name) override;

    PluginInstance& instance() { return *plugin; }

private:
    std::unique_ptr<PluginInstance> plugin;
    int mainChannels = 2;
    std::vector<Vst::ParamID> indexed; // by parameterIndex
    ParameterChanges automation;
};

} // namespace vst3host
