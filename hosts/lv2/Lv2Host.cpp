// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace lv2host
{

//==============================================================================
UridMap::UridMap()
{
    // Lambdas without captures convert to the C function pointers LV2 wants, and the handle leads
    // back to this object. The object must therefore stay at its address for as long as a plug-in
    // holds the feature.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<UridMap*> (handle)->unmap (urid); };
}

// Gives equal URIs the same number, counting up from 1, so 0 stays free to mean "no URID". The
// lock covers lookup and insertion together; otherwise two threads could give one URI two numbers.
LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = urids.find (std::string_view (uri));

    if (found != urids.end())
        return found->second;

    // The URI is stored before its number is taken from the size: the third URI gets 3 and sits at
    // index 2, which is what unmap relies on.
    uris.emplace_back (uri);
    const auto urid = static_cast<LV2_URID> (uris.size());
    urids.emplace (uris.back(), urid);
    return urid;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Zero and numbers not given out yet yield null: with three URIs mapped, 3 reads index 2 and 4
    // is refused.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
World::World (const std::string& lv2Path) : world (lilv_world_new())
{
    // The path must be set before lilv_world_load_all, which searches the folders it names.
    auto* path = lilv_new_string (world, lv2Path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
}

World::~World()
{
    // The cached nodes belong to this world, so they are freed while it still exists.
    for (auto& entry : nodes)
        lilv_node_free (entry.second);

    lilv_world_free (world);
}

// The plug-in returned is owned by the world and must not outlive it. It is null if no loaded
// bundle has that URI, which PluginInstance's constructor accepts.
const LilvPlugin* World::findPlugin (const std::string& pluginUri) const
{
    auto* node = lilv_new_uri (world, pluginUri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return plugin;
}

const LilvNode* World::uri (const std::string& text)
{
    // Looking up a new text inserts a null entry, which marks the node as still to be made. Later
    // calls return the same node, so callers must not free it.
    auto& node = nodes[text];

    if (node == nullptr)
        node = lilv_new_uri (world, text.c_str());

    return node;
}

//==============================================================================
TimePosition TimePosition::atQuarterNote (double quarterNotes, double bpm, double speed, int32_t unit, double perBar)
{
    TimePosition p;
    p.speed = speed;
    p.beatsPerMinute = bpm;
    p.beatUnit = unit;
    p.beatsPerBar = perBar;
    // Beats are counted in the time signature's unit. Seven quarter notes in 6/8 are 7 * 8 / 4 =
    // 14 beats, which is bar 2 (counted from 0) and beat 2 within it.
    p.beat = quarterNotes * unit / 4.0;
    // Rounding down, not towards zero, keeps barBeat from going negative before the start: beat -1
    // in 4/4 is bar -1, beat 3.
    p.bar = static_cast<int64_t> (std::floor (p.beat / perBar));
    p.barBeat = p.beat - static_cast<double> (p.bar) * perBar;
    return p;
}

//==============================================================================
struct PluginInstance::Internals
{
    // Maps the URIs that run and readAtomOutput need once, up front, so that they compare and
    // write plain numbers without taking the map's lock.
    explicit Internals (UridMap& m)
        : atomFloat (m.map (LV2_ATOM__Float)),
          atomDouble (m.map (LV2_ATOM__Double)),
          atomInt (m.map (LV2_ATOM__Int)),
          atomLong (m.map (LV2_ATOM__Long)),
          atomUrid (m.map (LV2_ATOM__URID)),
          atomObject (m.map (LV2_ATOM__Object)),
          atomBlank (m.map (LV2_ATOM__Blank)),
          atomSequence (m.map (LV2_ATOM__Sequence)),
          atomChunk (m.map (LV2_ATOM__Chunk)),
          patchSet (m.map (LV2_PATCH__Set)),
          patchGet (m.map (LV2_PATCH__Get)),
          patchSubject (m.map (LV2_PATCH__subject)),
          patchProperty (m.map (LV2_PATCH__property)),
          patchValue (m.map (LV2_PATCH__value)),
          timePosition (m.map (LV2_TIME__Position)),
          timeFrame (m.map (LV2_TIME__frame)),
          timeSpeed (m.map (LV2_TIME__speed)),
          timeBar (m.map (LV2_TIME__bar)),
          timeBarBeat (m.map (LV2_TIME__barBeat)),
          timeBeat (m.map (LV2_TIME__beat)),
          timeBeatUnit (m.map (LV2_TIME__beatUnit)),
          timeBeatsPerBar (m.map (LV2_TIME__beatsPerBar)),
          timeBeatsPerMinute (m.map (LV2_TIME__beatsPerMinute))
    {
    }

    const LV2_URID atomFloat, atomDouble, atomInt, atomLong, atomUrid, atomObject, atomBlank, atomSequence, atomChunk;
    const LV2_URID patchSet, patchGet, patchSubject, patchProperty, patchValue;
    const LV2_URID timePosition, timeFrame, timeSpeed, timeBar, timeBarBeat, timeBeat, timeBeatUnit, timeBeatsPerBar, timeBeatsPerMinute;
    // Shared by every run; run points it at the start of the atom input buffer before writing.
    LV2_Atom_Forge forge;
};

namespace
{
    // Size of each atom buffer, and also the sequence size announced to the plug-in, so the two
    // agree.
    constexpr size_t atomBufferBytes = 16384;
}

// Prepares the options and features, instantiates the plug-in, connects its ports and activates
// it. With a null plug-in or a failed instantiation it returns early, before any port is
// connected; run and the state methods need a live instance.
PluginInstance::PluginInstance (World& w, UridMap& u, const LilvPlugin* p, double sampleRate, int maxBlock,
                                const BlockLengthOptions& blockLengths)
    : plugin (p), world (w), urids (u), maxBlockSize (maxBlock), ids (std::make_unique<Internals> (u))
{
    if (plugin == nullptr)
        return;

    // Ports are given pointers into these buffers, so they must not be resized once connected.
    atomInput.assign (atomBufferBytes, 0);
    atomOutput.assign (atomBufferBytes, 0);
    lv2_atom_forge_init (&ids->forge, &urids.mapFeature);

    // The block length in the host's own form: an integer or a floating-point number of the size it chose.
    const auto lengthType = urids.map (blockLengths.type);
    // The announced maximum can differ from the real one on request; the audio buffers and the
    // clamp in run still go by maxBlockSize.
    const auto length = blockLengths.announcesOtherMaximum ? blockLengths.announcedMaximum : static_cast<double> (maxBlockSize);
    // Copies the raw bytes, because the type of the value is known only at run time, and no more
    // of them than the field holds.
    const auto store = [this] (auto value)
    { std::memcpy (blockLengthValue, &value, std::min (sizeof (value), sizeof (blockLengthValue))); };

    if (lengthType == ids->atomFloat && blockLengths.size == sizeof (float))
        store (static_cast<float> (length));
    else if (lengthType == ids->atomDouble)
        store (length);
    else if (blockLengths.size == sizeof (int32_t))
        store (static_cast<int32_t> (length));
    else
        store (static_cast<int64_t> (length)); // little-endian: a shorter size holds its low bytes

    // The options carry pointers to these members, not copies, so the members have to live as long
    // as the instance.
    sequenceSizeOption = static_cast<int32_t> (atomBufferBytes);
    sampleRateOption = static_cast<float> (sampleRate);
    // All block length options point to the same value: minimum, nominal and maximum, where given,
    // announce one number.
    const auto lengthOption = [&] (const char* key) -> LV2_Options_Option
    { return { LV2_OPTIONS_INSTANCE, 0, urids.map (key), blockLengths.size, lengthType, blockLengthValue }; };

    options.clear();

    if (blockLengths.givesMaximum)
        options.push_back (lengthOption (LV2_BUF_SIZE__maxBlockLength));

    if (blockLengths.givesMinimumAndNominal)
    {
        options.push_back (lengthOption (LV2_BUF_SIZE__minBlockLength));
        options.push_back (lengthOption (LV2_BUF_SIZE__nominalBlockLength));
    }

    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), ids->atomInt, &sequenceSizeOption });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), ids->atomFloat, &sampleRateOption });
    // The all-zero entry ends the array, since LV2 passes no count; it has to stay last.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    // The address is taken only after the last push_back, as a growing vector may move its
    // elements.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedBlockFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The list ends with a null pointer. It is kept as a member because saving and restoring state
    // pass it to the plug-in again.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
        return;

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized once for all ports, then left alone: control ports are connected to single elements of
    // it.
    controlValues.assign (numPorts, 0.0f);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    const auto is = [&] (const LilvPort* port, const char* classUri)
    { return lilv_port_is_a (plugin, port, world.uri (classUri)); };

    // Control and atom ports are connected in this loop; audio ports are only collected, and
    // connected after it.
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const auto input = is (port, LV2_CORE__InputPort);

        if (is (port, LV2_CORE__AudioPort))
        {
            const auto frames = static_cast<size_t> (maxBlockSize);
            // Each audio port owns two buffers of the largest block, the second for a host that
            // moves its buffers between runs.
            audioPorts.push_back ({ i, input, lilv_port_has_property (plugin, port, world.uri (LV2_CORE_PREFIX "isSideChain")),
                                    std::vector<float> (frames), std::vector<float> (frames) });
        }
        else if (is (port, LV2_ATOM__AtomPort))
        {
            // All atom inputs share one buffer and all atom outputs another, so every atom input
            // would see the same events.
            lilv_instance_connect_port (instance, i, input ? atomInput.data() : atomOutput.data());
        }
        else if (is (port, LV2_CORE__ControlPort))
        {
            // lilv_port_get returns a node the caller owns, or null without a designation; it is
            // freed at the end of this branch.
            auto* designation = lilv_port_get (plugin, port, world.uri (LV2_CORE__designation));

            // The input designated as lv2:enabled gets a variable of its own, and its symbol is
            // kept so that the state callbacks can recognise it.
            if (input && designation != nullptr && lilv_node_equals (designation, world.uri (LV2_CORE__enabled)))
            {
                enabledSymbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                lilv_instance_connect_port (instance, i, &enabledValue);
            }
            else
            {
                // lilv reports NaN for a port without a default; such a port starts at 0.
                controlValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controlValues[i]);
            }

            lilv_node_free (designation);
        }
    }

    for (auto& audio : audioPorts)
    {
        // Remembers which buffer the plug-in holds, so that run reconnects a port only when its
        // buffer changes.
        audio.connected = audio.buffer.data();
        lilv_instance_connect_port (instance, audio.index, audio.connected);
    }

    activate();
}

PluginInstance::~PluginInstance()
{
    // An instance that was never made needs no teardown; a live one is deactivated before it is
    // freed.
    if (instance != nullptr)
    {
        deactivate();
        lilv_instance_free (instance);
    }
}

// The flag makes repeated calls harmless: a second deactivate in a row does not reach the plug-in.
// LV2 wants activate and deactivate in pairs, and the destructor can call this whatever the
// current state.
void PluginInstance::deactivate()
{
    if (std::exchange (active, false))
        lilv_instance_deactivate (instance);
}

// Mirrors deactivate: only a change from inactive to active reaches the plug-in.
void PluginInstance::activate()
{
    if (! std::exchange (active, true))
        lilv_instance_activate (instance);
}

// Collects the indices, in port order, of the ports the plug-in declares connectionOptional, which
// are the ones LV2 allows to be passed to leaveUnconnected.
std::vector<uint32_t> PluginInstance::optionalPorts() const
{
    std::vector<uint32_t> found;

    for (uint32_t i = 0, n = lilv_plugin_get_num_ports (plugin); i < n; ++i)
        if (lilv_port_has_property (plugin, lilv_plugin_get_port_by_index (plugin, i), world.uri (LV2_CORE__connectionOptional)))
            found.push_back (i);

    return found;
}

// Hands the plug-in a null buffer. For an audio port the flag is needed too, or the next run that
// picks another buffer would connect the port again; other ports are not reconnected by run.
void PluginInstance::leaveUnconnected (uint32_t portIndex)
{
    lilv_instance_connect_port (instance, portIndex, nullptr);

    for (auto& audio : audioPorts)
        if (audio.index == portIndex)
            audio.unconnected = true;
}

// Writes keys into the time:Position object that run has opened, so it may only be called between
// that object's head and its pop. The fields setting chooses which host's way of giving the
// position is imitated.
void PluginInstance::forgeMusicalPosition (const TimePosition& position)
{
    auto* forge = &ids->forge;

    // Only the beat since the start is sent, with no bar; the plug-in has to work out the bar
    // itself from the beats per bar below.
    if (position.fields == TimePosition::Fields::runningBeat)
    {
        lv2_atom_forge_key (forge, ids->timeBeat);
        lv2_atom_forge_double (forge, position.beat);
    }
    else if (position.fields == TimePosition::Fields::wholeBeats)
    {
        // Fractions are cut off: beat 14.6 in 4/4 goes out as bar 3, barBeat 2 and beat 14.
        lv2_atom_forge_key (forge, ids->timeBar);
        lv2_atom_forge_long (forge, position.bar);
        lv2_atom_forge_key (forge, ids->timeBarBeat);
        lv2_atom_forge_float (forge, std::floor (static_cast<float> (position.barBeat)));
        lv2_atom_forge_key (forge, ids->timeBeat);
        lv2_atom_forge_double (forge, std::floor (position.beat));
    }
    else
    {
        lv2_atom_forge_key (forge, ids->timeBar);
        lv2_atom_forge_long (forge, position.bar);
        lv2_atom_forge_key (forge, ids->timeBarBeat);
        lv2_atom_forge_float (forge, static_cast<float> (position.barBeat));
    }

    // Comes on top of bar and barBeat, and time:beat here counts within the bar: at beat 14.6 in
    // 4/4 it is 2, not 14.
    if (position.fields == TimePosition::Fields::carla)
    {
        lv2_atom_forge_key (forge, ids->timeBeat);
        lv2_atom_forge_double (forge, std::floor (position.barBeat));
    }

    // Metre and tempo follow in all of these forms.
    lv2_atom_forge_key (forge, ids->timeBeatUnit);
    lv2_atom_forge_int (forge, position.beatUnit);
    lv2_atom_forge_key (forge, ids->timeBeatsPerBar);
    lv2_atom_forge_float (forge, static_cast<float> (position.beatsPerBar));
    lv2_atom_forge_key (forge, ids->timeBeatsPerMinute);
    lv2_atom_forge_float (forge, static_cast<float> (position.beatsPerMinute));
}

// Chooses the buffers, copies the input in, writes the events, runs the plug-in, then copies the
// output back and reads its reports. mainChannels is both source and destination, so its input is
// overwritten. Each channel passed must hold at least the samples processed; a null position sends
// no transport.
void PluginInstance::run (std::vector<std::vector<float>>& mainChannels,
                          std::vector<std::vector<float>>* sidechainChannels,
                          int numSamples,
                          const TimePosition* position,
                          const ParameterPoint* points,
                          size_t numPoints)
{
    // Limits the run to what the buffers hold: with a maximum of 512, asking for 600 processes
    // 512, and a negative count processes none.
    const auto n = static_cast<size_t> (std::clamp (numSamples, 0, maxBlockSize));
    size_t mainIn = 0, sideIn = 0, mainOut = 0;

    // The buffers of this run: every other run other ones, if the host moves its buffers, and a
    // main output on its input's buffer when the host processes in place.
    float* mainInputs[16] {};
    // The first counts the main inputs seen so far, the second those already given to an output.
    size_t numMainInputs = 0, numPairedOutputs = 0;

    for (auto& audio : audioPorts)
    {
        // The run counter alternates the two buffers: runs 0 and 2 use buffer, runs 1 and 3 use
        // spare.
        auto* wanted = buffers.newBuffersEachRun && runs % 2 == 1 ? audio.spare.data() : audio.buffer.data();

        // Pairing goes by port order: the first output takes the first main input's buffer, the
        // second output the second's. An output listed before its input, or beyond the number of
        // inputs, keeps its own buffer. Sidechain inputs are never paired.
        if (audio.isInput && ! audio.isSidechain && numMainInputs < std::size (mainInputs))
            mainInputs[numMainInputs++] = wanted;
        else if (! audio.isInput && buffers.inPlace && numPairedOutputs < numMainInputs)
            wanted = mainInputs[numPairedOutputs++];

        // The assignment inside the call records the new buffer as it is connected; the copies
        // below read and write through that pointer.
        if (! audio.unconnected && wanted != audio.connected)
            lilv_instance_connect_port (instance, audio.index, audio.connected = wanted);
    }

    ++runs;

    for (auto& audio : audioPorts)
    {
        // A port left unconnected keeps its buffer on the host's side, where the plug-in does not look.
        if (! audio.isInput)
            continue;

        // Main and sidechain inputs count their channels separately. A port with no matching
        // channel gets silence, as the buffer would otherwise still hold an earlier run's samples:
        // with one main channel, a stereo plug-in's second input is zeros.
        auto* source = audio.isSidechain ? sidechainChannels : &mainChannels;
        auto& channel = audio.isSidechain ? sideIn : mainIn;

        if (source != nullptr && channel < source->size())
            std::copy_n ((*source)[channel].begin(), n, audio.connected);
        else
            std::fill_n (audio.connected, n, 0.0f);

        ++channel;
    }

    // The atom input: a sequence with the time position first, then the parameter points.
    lv2_atom_forge_set_buffer (&ids->forge, atomInput.data(), atomInput.size());
    // Stays open until all events are written, because the forge adds the size of each event to
    // the containers around it.
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&ids->forge, &sequence, 0);

    if (position != nullptr)
    {
        // Every event in a sequence starts with its time stamp, here the first frame of the run.
        lv2_atom_forge_frame_time (&ids->forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&ids->forge, &object, 0, ids->timePosition);
        lv2_atom_forge_key (&ids->forge, ids->timeFrame);
        lv2_atom_forge_long (&ids->forge, position->frame);
        lv2_atom_forge_key (&ids->forge, ids->timeSpeed);
        lv2_atom_forge_float (&ids->forge, static_cast<float> (position->speed));

        // Audacity sends where it is and whether it plays, nothing musical.
        if (position->fields != TimePosition::Fields::frameAndSpeed)
            forgeMusicalPosition (*position);

        lv2_atom_forge_pop (&ids->forge, &object);
    }

    // Clears the request as it reads it, so each one is sent once. It stands before the points
    // because it too is stamped frame 0 and a sequence must be in time order.
    if (std::exchange (asking, false))
    {
        lv2_atom_forge_frame_time (&ids->forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&ids->forge, &object, 0, ids->patchGet);

        // Zero is no valid URID, so it means the key is left out. With both at zero the plug-in
        // gets a patch:Get that names no property.
        if (askedSubject != 0)
        {
            lv2_atom_forge_key (&ids->forge, ids->patchSubject);
            lv2_atom_forge_urid (&ids->forge, askedSubject);
        }

        if (askedProperty != 0)
        {
            lv2_atom_forge_key (&ids->forge, ids->patchProperty);
            lv2_atom_forge_urid (&ids->forge, askedProperty);
        }

        lv2_atom_forge_pop (&ids->forge, &object);
    }

    // Each point becomes a patch:Set at its own frame. They are written in the order given, so the
    // caller must pass them sorted by frame and within the block.
    for (size_t i = 0; i < numPoints; ++i)
    {
        lv2_atom_forge_frame_time (&ids->forge, points[i].frame);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&ids->forge, &object, 0, ids->patchSet);
        lv2_atom_forge_key (&ids->forge, ids->patchProperty);
        lv2_atom_forge_urid (&ids->forge, points[i].property);
        lv2_atom_forge_key (&ids->forge, ids->patchValue);
        lv2_atom_forge_float (&ids->forge, points[i].value);
        lv2_atom_forge_pop (&ids->forge, &object);
    }

    // Closes the sequence last, after every object inside it has been popped.
    lv2_atom_forge_pop (&ids->forge, &sequence);

    // The atom output's size tells the plug-in how much room it has.
    auto* output = reinterpret_cast<LV2_Atom*> (atomOutput.data());
    // Set again before each run, since the plug-in overwrites this header with its own. The size
    // leaves out the 8-byte atom header: 16384 - 8 = 16376. If the plug-in writes nothing, the
    // chunk type stays and readAtomOutput ignores the buffer.
    output->type = ids->atomChunk;
    output->size = static_cast<uint32_t> (atomOutput.size() - sizeof (LV2_Atom));

    lilv_instance_run (instance, static_cast<uint32_t> (n));

    // Reads through connected, which in place is an input's buffer. Outputs beyond the caller's
    // channels are dropped, and channels beyond the outputs keep their input.
    for (auto& audio : audioPorts)
        if (! audio.isInput && ! audio.isSidechain && mainOut < mainChannels.size())
            std::copy_n (audio.connected, n, mainChannels[mainOut++].begin());

    readAtomOutput();
}

// Picks the patch:Set messages out of the plug-in's events and keeps the latest value of each
// property for reportedValue. Everything else is skipped.
void PluginInstance::readAtomOutput()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOutput.data());

    if (sequence->atom.type != ids->atomSequence)
        return;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        // Older plug-ins write their objects as atom:Blank, so both types are accepted.
        if (event->body.type != ids->atomObject && event->body.type != ids->atomBlank)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != ids->patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The argument list ends with 0. A key the object lacks leaves its pointer null, hence the
        // initial values and the test below.
        lv2_atom_object_get (object, ids->patchProperty, &property, ids->patchValue, &value, 0);

        if (property == nullptr || property->type != ids->atomUrid || value == nullptr)
            continue;

        float number = 0.0f;

        // Only float and double values are kept, the latter narrowed to float; the body may be
        // read only once the type is known.
        if (value->type == ids->atomFloat)
            number = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        else if (value->type == ids->atomDouble)
            number = static_cast<float> (reinterpret_cast<const LV2_Atom_Double*> (value)->body);
        else
            continue;

        // The properties a plug-in reports are known after its first report: no allocation after that.
        reported[reinterpret_cast<const LV2_Atom_URID*> (property)->body] = number;
    }
}

// Only notes the question; the next run sends it, and the answer can be read through reportedValue
// after the plug-in has reported. A second call before that run replaces the first.
void PluginInstance::askForValues (LV2_URID property, LV2_URID subject)
{
    asking = true;
    askedProperty = property;
    askedSubject = subject;
}

// Returns false and leaves value untouched if the plug-in has not reported this property yet.
bool PluginInstance::reportedValue (LV2_URID property, float& value) const
{
    const auto found = reported.find (property);

    if (found == reported.end())
        return false;

    value = found->second;
    return true;
}

// Returns the state as Turtle text, or an empty string if lilv could not make it. It joins what
// the plug-in saves itself with the value of the enabled port.
std::string PluginInstance::saveState()
{
    auto* state = lilv_state_new_from_instance (
        plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* userData, uint32_t* size, uint32_t* type) -> const void*
        {
            auto& self = *static_cast<PluginInstance*> (userData);

            // Null tells lilv there is no value for this port, so the other control ports stay out
            // of the state.
            if (self.enabledSymbol != symbol)
                return nullptr;

            *size = sizeof (float);
            *type = self.ids->atomFloat;
            // The pointer is read after the callback returns, so it must point to a member and not
            // to a local.
            return &self.enabledValue;
        },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());

    if (state == nullptr)
        return {};

    auto* text = lilv_state_to_string (world.world, &urids.mapFeature, &urids.unmapFeature, state, "urn:lv2host:state", nullptr);
    // The text may be null and was allocated by lilv, so it is copied first and then released with
    // lilv_free.
    std::string result (text != nullptr ? text : "");
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

// The result frees itself through lilv_state_free and is null if the text cannot be parsed.
// Parsing does not touch the instance, so one parsed state can be applied several times with
// applyState.
PluginInstance::ParsedState PluginInstance::parseState (const std::string& turtle)
{
    return ParsedState (lilv_state_new_from_string (world.world, &urids.mapFeature, turtle.c_str()), lilv_state_free);
}

// Hands the saved properties to the plug-in's own restore, with the same features it was
// instantiated with. Port values come back through the callback.
void PluginInstance::applyState (LilvState& state)
{
    lilv_state_restore (
        &state, instance,
        [] (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
        {
            auto& self = *static_cast<PluginInstance*> (userData);

            // Size and type are checked before the copy; values for other ports are ignored,
            // matching what saveState stores.
            if (self.enabledSymbol == symbol && size == sizeof (float) && type == self.ids->atomFloat)
                std::memcpy (&self.enabledValue, value, sizeof (float));
        },
        this, 0, features.data());
}

// False means the text did not parse, and then the instance is unchanged. True means the state was
// handed over, not that the plug-in accepted every value.
bool PluginInstance::restoreState (const std::string& turtle)
{
    auto state = parseState (turtle);

    if (state == nullptr)
        return false;

    applyState (*state);
    return true;
}

} // namespace lv2host
