// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A small LV2 host on lilv: finds a plug-in by its URI among the bundles on a
// path, as LV2 hosts do, instantiates it with the features hosts give, and
// drives its audio ports, its atom input (time position, parameter changes),
// its atom output and its state. It knows no particular plug-in.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lv2host
{

//==============================================================================
/** The host's URID map, shared by the plug-in and its UI. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    mutable std::mutex lock;
    std::deque<std::string> uris; // URID n is uris[n - 1]; a deque keeps the strings in place
    std::map<std::string, LV2_URID, std::less<>> urids;
};

//==============================================================================
/** The lilv world: the LV2 vocabularies and the bundles on a search path. */
class World
{
public:
    /** Loads every bundle on the path (directories separated by ':', as LV2_PATH). */
    explicit World (const std::string& lv2Path);
    ~World();

    /** The plug-in with this URI, or null. */
    const LilvPlugin* findPlugin (const std::string& uri) const;

    /** A URI node that this world owns until it goes. */
    const LilvNode* uri (const std::string& text);

    LilvWorld* const world;

    World (const World&) = delete;
    World& operator= (const World&) = delete;

private:
    std::map<std::string, LilvNode*> nodes;
};

//==============================================================================
/** What a host tells the plug-in about its transport, in LV2's time vocabulary. */
struct TimePosition
{
    double speed = 1.0; // 0 when stopped
    double beatsPerMinute = 120.0;
    int64_t frame = 0;

    /** Which fields carry the position: hosts differ. */
    enum class Fields
    {
        barAndBarBeat, // Ardour and jalv: time:bar and time:barBeat
        runningBeat, // time:beat alone, the running beat as the LV2 vocabulary defines it
        carla, // Carla: time:bar, time:barBeat, and time:beat as the whole beat within the bar
        frameAndSpeed, // Audacity: time:frame and time:speed alone, no tempo, bar or beat
        wholeBeats // Qtractor: bar, beat in the bar and running beat cut to whole numbers
    };

    Fields fields = Fields::barAndBarBeat;
    int64_t bar = 0;
    double barBeat = 0.0;
    double beat = 0.0;
    int32_t beatUnit = 4;
    double beatsPerBar = 4.0;

    /** A position in quarter notes, for a bar of beatsPerBar beats of beatUnit. */
    static TimePosition atQuarterNote (double quarterNotes, double beatsPerMinute, double speed = 1.0,
                                       int32_t beatUnit = 4, double beatsPerBar = 4.0);
};

/** A parameter change: a patch:Set of one property to a float, at a frame of the block. */
struct ParameterPoint
{
    LV2_URID property;
    float value;
    uint32_t frame = 0;
};

/** How a host gives its block lengths among the instance's options: hosts differ. */
struct BlockLengthOptions
{
    const char* type = LV2_ATOM__Int; // the atom type of the lengths
    uint32_t size = sizeof (int32_t); // their size in bytes: Audacity gives atom:Ints of 8 bytes

    bool givesMaximum = true; // false: no maxBlockLength among the options
    bool givesMinimumAndNominal = false; // Audacity gives minBlockLength and nominalBlockLength too

    // The maxBlockLength given, when it is not the length of the host's buffers.
    bool announcesOtherMaximum = false;
    double announcedMaximum = 0.0;
};

/** How a host connects its audio buffers; LV2 lets hosts differ. */
struct BufferUse
{
    bool inPlace = false; // each main output port connected to its input port's buffer
    bool newBuffersEachRun = false; // the audio ports connected to other buffers in every other run
};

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

    /** How the next runs connect the audio ports. */
    BufferUse buffers;

    /** Deactivates and activates the instance, as hosts do around a pause or a new session. */
    void deactivate();
    void activate();

    /** The ports the plug-in declares lv2:connectionOptional. */
    std::vector<uint32_t> optionalPorts() const;

    /** Connects a port to null, as a host does with an optional port it leaves unconnected. */
    void leaveUnconnected (uint32_t portIndex);

    /** The value of the host's enable control (1 processes, 0 bypasses). */
    void setEnabled (bool enabled) { enabledValue = enabled ? 1.0f : 0.0f; }
    bool isEnabled() const { return enabledValue > 0.5f; }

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
    void forgeMusicalPosition (const TimePosition& position);
    void readAtomOutput();

    World& world;
    UridMap& urids;
    const int maxBlockSize;

    std::vector<uint8_t> atomInput, atomOutput;
    std::vector<float> controlValues;
    float enabledValue = 1.0f;
    std::string enabledSymbol; // the port that carries the host's enable control, saved with the state

    std::map<LV2_URID, float> reported;
    int64_t runs = 0;
    bool active = false;
    bool asking = false;
    LV2_URID askedProperty = 0, askedSubject = 0;

    // Features given to the plug-in; they outlive the instance.
    alignas (8) uint8_t blockLengthValue[8] {}; // every block length the host gives, in the form it gives them, aligned as a typed value is
    int32_t sequenceSizeOption = 0;
    float sampleRateOption = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedBlockFeature;
    std::vector<const LV2_Feature*> features;

    // The URIDs this host uses and its atom forge.
    struct Internals;
    std::unique_ptr<Internals> ids;
};

} // namespace lv2host
