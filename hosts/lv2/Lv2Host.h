// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A small LV2 host on lilv: finds a plug-in by its URI among the bundles on a
// path, as LV2 hosts do, instantiates it with the features hosts give, and
// drives its audio ports, its atom input (time position, parameter changes),
// its atom output and its state. It knows no particular plug-in.

#include "Buses.h"
#include "Lv2Messages.h"
#include "Lv2Options.h"
#include "Lv2World.h"

#include <lilv/lilv.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{

using anyhost::BufferUse;

//==============================================================================
/** One plug-in instance as an LV2 host holds it, with buffers for every port. */
class PluginInstance
{
public:
    PluginInstance (World& world, UridMap& urids, const LilvPlugin* plugin, double sampleRate, int maxBlockSize,
                    const BlockLengthOptions& blockLengths = {});
    ~PluginInstance();

    bool isValid() const { return instance != nullptr; }

    /** One run, in place on the main channels; the optional sidechain feeds the sidechain ports.
        The atom input carries the time position and parameter points given, at their frames. */
    void run (std::vector<std::vector<float>>& mainChannels,
              std::vector<std::vector<float>>* sidechainChannels,
              int numSamples,
              const TimePosition* position = nullptr,
              const ParameterPoint* points = nullptr,
              size_t numPoints = 0);

    /** How the next runs connect the audio ports: in place, or to new buffers every other run. */
    BufferUse buffers;

    /** Deactivates and activates the instance, as hosts do around a pause or a new session. */
    void deactivate();
    void activate();

    /** The ports the plug-in declares lv2:connectionOptional. */
    std::vector<uint32_t> optionalPorts() const;

    /** Connects a port to null, as a host does with an optional port it leaves unconnected. */
    void leaveUnconnected (uint32_t portIndex);

    /** The host's value of an input control port, as its generic control or automation sets it,
        from any thread: the next run gives it to the port, as a host's audio thread does. The
        enable control's port among them. */
    void setControl (uint32_t portIndex, float value);
    float control (uint32_t portIndex) const;

    /** Every control port's value, as a host keeps them beside a plug-in it instantiates again. */
    std::vector<float> controls() const;
    void setControls (const std::vector<float>& values);

    /** The value of the host's enable control (1 processes, 0 bypasses). */
    void setEnabled (bool enabled) { setControl (enabledPort, enabled ? 1.0f : 0.0f); }
    bool isEnabled() const { return control (enabledPort) > 0.5f; }

    /** The last value the plug-in reported for a property on its atom output, if any. */
    bool reportedValue (LV2_URID property, float& value) const;
    void forgetReportedValues() { reported.clear(); }

    /** Asks the plug-in for its values with a patch:Get in the next run: of one property, or of
        every one (0), about the plug-in or about another subject, as hosts with generic controls do. */
    void askForValues (LV2_URID property = 0, LV2_URID subject = 0);

    /** The state as a host saves it in a project (Turtle), and restoring one. */
    std::string saveState();
    bool restoreState (const std::string& turtle);

    /** The two steps of restoreState: the host reads the Turtle, then the plug-in takes the state. */
    using ParsedState = std::unique_ptr<LilvState, void (*) (LilvState*)>;
    ParsedState parseState (const std::string& turtle);
    void applyState (LilvState& state);

    LilvInstance* instance = nullptr;
    const LilvPlugin* const plugin;

    struct AudioPort
    {
        uint32_t index;
        bool isInput;
        bool isSidechain;
        std::vector<float> buffer, spare;
        float* connected = nullptr; // the buffer the plug-in was last given; a port left unconnected keeps the host's own
        bool unconnected = false;
    };

    std::vector<AudioPort> audioPorts;

private:
    void connectPorts();
    void readAtomOutput();

    /** The input control port with this symbol, or -1: what hosts built on lilv's state (jalv
        among them) save beside the plug-in's state and give back on restore. */
    int inputControl (const char* symbol) const;

    World& world;
    UridMap& urids;
    const int maxBlockSize;

    std::vector<uint8_t> atomInput, atomOutput;
    std::vector<float> controlValues;                 // the control ports' buffers, which runs read and write
    std::vector<std::atomic<float>> hostControls;     // the host's values of the input controls
    std::vector<uint32_t> inputControls;              // those ports
    std::vector<float> savedControls;                 // the values a save hands lilv
    float withoutEnablePort = 1.0f;                   // the enable control of a plug-in without its port
    uint32_t enabledPort = UINT32_MAX;

    std::map<LV2_URID, float> reported;
    int64_t runs = 0;
    bool active = false;
    bool asking = false;
    LV2_URID askedProperty = 0, askedSubject = 0;

    std::unique_ptr<InstanceFeatures> features; // outlives the instance
    std::unique_ptr<Vocabulary> ids;
};

} // namespace lv2host
