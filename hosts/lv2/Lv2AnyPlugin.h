// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Lv2Host.h"
#include "Plugin.h"

namespace lv2host
{

/** An LV2 plug-in behind the format-neutral interface, as a host that sends the time position in
    every run (as Ardour and Carla do) drives it. An LV2 instance has its rate and maximum block
    length from its instantiation: a new preparation instantiates anew and carries the state over.
    The state's bytes are the host's Turtle; parameters are the writable properties, by label, set
    by a patch:Set in a run of no frames and read back from the reply to a patch:Get. */
class AnyPlugin final : public anyhost::Plugin
{
public:
    AnyPlugin (World& world, UridMap& urids, const LilvPlugin* plugin);

    const char* format() const override { return "LV2"; }
    bool prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout) override;
    void deactivate() override;
    bool activate() override;
    bool process (anyhost::Channels& main, anyhost::Channels* sidechain, const anyhost::Block& block) override;
    std::vector<uint8_t> saveState() override;
    bool restoreState (const std::vector<uint8_t>& bytes) override;
    bool setParameter (const std::string& name, double normalised) override;
    double parameter (const std::string& name) override;
    int parameterIndex (const std::string& name) override;

    /** The instance of the last preparation; null before one, or when instantiation failed. */
    PluginInstance* instance() { return current.get(); }

    /** Sends the time position only when the transport changes (starts, stops, moves or is
        re-timed), as jalv and Qtractor do, instead of in every run. */
    bool positionOnChangesOnly = false;

    /** The fields that carry the position, as the host chosen sends them (Ardour's and jalv's by default). */
    TimePosition::Fields fields = TimePosition::Fields::barAndBarBeat;

private:
    bool findPort (const std::string& name, World::ControlPort& port);
    void setControl (const World::ControlPort& port, double normalised);
    void runNoFrames();

    World& world;
    UridMap& urids;
    const LilvPlugin* const plugin;
    std::unique_ptr<PluginInstance> current;
    int64_t frame = 0;
    double rate = 48000.0;
    bool sentPosition = false;
    anyhost::Transport expected; // where the last position sent has moved on to
    std::vector<World::ControlPort> indexed; // by parameterIndex
};

} // namespace lv2host
