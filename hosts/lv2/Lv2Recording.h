// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A real host's session with the plug-in, as the recorder (tools/lv2-recorder) wrote it down,
// played back call for call: the same features and options, the same port connections with
// the same buffers shared, the same runs, the same control values and atom input.

#include "Lv2Options.h"
#include "Lv2World.h"

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lv2host
{

class Recording
{
public:
    /** Reads a record: the last instance's session, where the host made several. Throws
        std::runtime_error, naming the line, when the record holds what the recorder never writes. */
    static Recording load (const std::string& path);

    std::string host; // from the "# host" line
    double sampleRate = 48000.0;

    /** Features given with no data (bufs:boundedBlockLength), and which of the others came at all. */
    std::vector<std::string> datalessFeatures;
    bool givesMap = false, givesUnmap = false, givesOptions = false;
    std::vector<OptionValue> options;

    /** A typed value as recorded: its bytes come when it is played, a URID's from the player's map. */
    struct Value
    {
        std::string type;
        uint32_t size = 0;
        std::string text;
    };

    struct Property
    {
        std::string key;
        Value value;
    };

    struct Event
    {
        int64_t frame;
        std::string type, objectType;
        std::vector<Property> properties;
    };

    struct Step
    {
        enum class Kind { connect, activate, deactivate, run };

        explicit Step (Kind k) : kind (k) {}

        Kind kind;
        uint32_t port = 0;
        int buffer = 0; // connect: the host's buffer, numbered from 1; 0 is null
        uint32_t frames = 0; // run
        long times = 1; // run: repeated without a change in between
        std::vector<std::pair<uint32_t, float>> controls; // run: control ports' values
        std::string inputType, outputType; // run: the atom ports' headers, empty when unconnected
        uint32_t inputSize = 0, outputSize = 0;
        std::vector<Event> events; // run: the messages on the atom input
    };

    std::vector<Step> steps;

    /** What the plug-in gave back: null when it would not instantiate, else each audio output
        port's samples over the whole session, by port index. */
    struct Outcome
    {
        bool instantiated = false;
        std::vector<std::pair<uint32_t, std::vector<float>>> outputs;
        long runs = 0;
    };

    /** Plays the session with every audio input at a constant value. */
    Outcome play (World& world, UridMap& urids, const LilvPlugin* plugin, float input) const;

    /** The frames the session runs in all. */
    int64_t totalFrames() const;
};

} // namespace lv2host
