// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapHost.h"
#include "Plugin.h"

namespace claphost
{

/** A CLAP instance behind the format-neutral interface: parameters by value events through a
    flush, as hosts send changes while audio is stopped, in the range each parameter declares. */
class AnyPlugin final : public anyhost::Plugin
{
public:
    explicit AnyPlugin (std::unique_ptr<PluginInstance> instance);

    const char* format() const override { return "CLAP"; }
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
    /** The parameter's info, found by its name; false if there is none. */
    bool findParameter (const std::string& name, clap_param_info& info) const;

    std::unique_ptr<PluginInstance> plugin;
    double preparedRate = 48000.0;
    uint32_t preparedMaximum = 512;
    anyhost::Layout preparedLayout;
    InputEvents events;
    OutputEvents received;
    std::vector<clap_param_info> indexed; // by parameterIndex
};

} // namespace claphost
