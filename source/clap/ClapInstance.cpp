// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapInstance.h"

#include "ClapEditor.h"
#include "ClapMessageLoop.h"
#include "RestoredStateAnswer.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_processors_headless/format_types/juce_LegacyAudioParameter.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Null when the host lacks the extension, so callers must test the result. The cast is unchecked:
// Extension has to be the struct that belongs to the ID.
template <typename Extension>
const Extension* hostExtension (const clap_host* host, const char* id)
{
    return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
}

// Null for a layout that is neither mono nor stereo; the host then has the channel count alone to
// go by.
const char* portType (const juce::AudioChannelSet& set)
{
    if (set == juce::AudioChannelSet::mono())
        return CLAP_PORT_MONO;

    if (set == juce::AudioChannelSet::stereo())
        return CLAP_PORT_STEREO;

    return nullptr;
}

/** Names the calling thread in an atomic while it lives. */
class ThreadMark
{
public:
    explicit ThreadMark (std::atomic<juce::Thread::ThreadID>& markIn) : mark (markIn) { mark.store (juce::Thread::getCurrentThreadId()); }
    // Clears the mark instead of restoring an earlier one, so two marks on the same atomic must
    // not nest. A mark on audioThread may enclose one on threadApplyingHostValue, as happens when
    // process() applies events.
    ~ThreadMark() { mark.store (nullptr); }

private:
    std::atomic<juce::Thread::ThreadID>& mark;
    JUCE_DECLARE_NON_COPYABLE (ThreadMark)
};

// An input port's ID is its index; an output's is set apart from them.
constexpr clap_id outputPortIdBase = 0x100;

// What a host sees of a bus: its layout, or for a bus that is off (the sidechain), the one it
// takes when a host routes a signal to it.
juce::AudioChannelSet shownLayout (const juce::AudioProcessor::Bus& bus)
{
    // A stereo sidechain that is off is thus shown with 2 channels, not 0.
    return bus.isEnabled() ? bus.getCurrentLayout() : bus.getDefaultLayout();
}
} // namespace

//==============================================================================
ClapInstance::ClapInstance (const clap_host* hostIn, const clap_plugin_descriptor* descriptor)
    : messageLoop (std::make_unique<ClapMessageLoop>()),
      host (hostIn),
      processor (juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined))
{
    clapPlugin.desc = descriptor;
    // Lets the C callbacks find this object again from the clap_plugin they are given. The host is
    // not asked for anything yet; that waits for init().
    clapPlugin.plugin_data = this;
}

ClapInstance::~ClapInstance()
{
    // The editor refers to the processor, so it must go first, even when the host never closed it.
    // This also gives back the host's event loop.
    guiDestroy();

    if (processor != nullptr)
    {
        // Undoes the end of init(): the processor must not call a listener or read a play head
        // that is being destroyed. The processor is null if its creation failed.
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
    }
}

bool ClapInstance::init()
{
    if (processor == nullptr)
        return false;

    // A host's extensions may be asked for from here on, not before.
    hostParams = hostExtension<clap_host_params> (host, CLAP_EXT_PARAMS);
    // Stays null for a host without descriptor support, and guiCreate() then leaves the message
    // loop unattached.
    hostFds = hostExtension<clap_host_posix_fd_support> (host, CLAP_EXT_POSIX_FD_SUPPORT);

    // The list keeps the processor's order, because the listener callbacks use the processor's
    // parameter index to look up entries in it. Each entry is allocated on its own, so its
    // address, which hosts get as the cookie, does not move when the vector grows.
    for (auto* parameter : processor->getParameters())
    {
        const auto paramId = juce::LegacyAudioParameter::getParamID (parameter, false);
        parameters.push_back (std::make_unique<Parameter>());
        parameters.back()->parameter = parameter;
        // The number is derived from the parameter's ID as for VST3. Changing an ID string changes
        // the number, and a host's stored automation would no longer find the parameter.
        parameters.back()->id = juce::VST3ClientExtensions::convertJuceParameterId (paramId, JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS);
    }

    // The main buses' widths a host may choose, stereo then mono, the same both ways.
    for (const auto& [name, set] : { std::pair { "Stereo", juce::AudioChannelSet::stereo() },
                                     std::pair { "Mono", juce::AudioChannelSet::mono() } })
    {
        // Starts from the current layout and changes bus 0 alone, so a sidechain stays as it is.
        auto layout = processor->getBusesLayout();

        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = set;

        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = set;

        // A refused layout leaves no gap: if stereo were refused, mono would get index 0, and so
        // ID 0.
        if (processor->checkBusesLayoutSupported (layout))
            portConfigs.push_back ({ name, layout });
    }

    processor->setPlayHead (&playHead);
    // Comes after the parameter list is built, since the callbacks index into it.
    processor->addListener (this);
    return true;
}

//==============================================================================
bool ClapInstance::activate (double rate, uint32_t, uint32_t maxFrames)
{
    // A second activation without a deactivate() between is refused, as is a block size of 0.
    if (active || maxFrames < 1)
        return false;

    sampleRate = rate;
    maximumFrames = maxFrames;
    // The framework counts samples in int, so a host's 4294967295 becomes 2147483647 here.
    const auto maxBlock = static_cast<int> (std::min<uint32_t> (maxFrames, static_cast<uint32_t> (std::numeric_limits<int>::max())));
    processor->setNonRealtime (false);
    // The processor must know rate and block size before it prepares. The active flag is set last,
    // so process() refuses blocks until then.
    processor->setRateAndBufferSizeDetails (rate, maxBlock);
    processor->prepareToPlay (rate, maxBlock);
    active = true;
    return true;
}

void ClapInstance::deactivate()
{
    // Resources are released once for each successful activate(); an extra call does nothing.
    if (! active)
        return;

    processor->releaseResources();
    active = false;
}

bool ClapInstance::startProcessing() { return active; }

// As the framework's VST3 client does when processing stops.
void ClapInstance::stopProcessing() { processor->reset(); }
void ClapInstance::reset() { processor->reset(); }

void ClapInstance::onMainThread() {}

//==============================================================================
clap_process_status ClapInstance::process (const clap_process& call) noexcept
{
    // Lasts for the whole call, so requestFlush() can tell that a parameter changed from inside
    // it. Such changes leave through sendChangesToHost() at the end.
    const ThreadMark insideProcess (audioThread);
    // Event times are not read: every value takes effect from the block's first sample, and the
    // last one for a parameter wins. This also happens for blocks that are refused below.
    applyEvents (call.in_events);

    const auto frames = call.frames_count;
    const auto mainChannels = processor->getMainBusNumOutputChannels();
    const auto mainInputs = processor->getMainBusNumInputChannels();
    // Tested from left to right, so nothing is read through a missing array. The channel count
    // must cover the main bus, or the loop below would read past the host's pointers.
    const auto hasOutput = call.audio_outputs_count > 0 && call.audio_outputs != nullptr && call.audio_outputs[0].data32 != nullptr
                           && call.audio_outputs[0].channel_count >= static_cast<uint32_t> (mainChannels);

    // A fixed array, so collecting the pointers allocates nothing on the audio thread. Entries not
    // filled in stay null.
    std::array<float*, 32> channels {};
    const auto numChannels = std::min<int> (mainChannels, static_cast<int> (channels.size()));

    for (int ch = 0; hasOutput && ch < numChannels; ++ch)
        channels[static_cast<size_t> (ch)] = call.audio_outputs[0].data32[ch];

    const auto allOutputs = hasOutput && std::all_of (channels.begin(), channels.begin() + numChannels, [] (float* c) { return c != nullptr; });
    // Skips null channels, because it also runs when just some of the host's buffers are missing.
    const auto silence = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            if (channels[static_cast<size_t> (ch)] != nullptr)
                std::fill_n (channels[static_cast<size_t> (ch)], frames, 0.0f);
    };

    // A block longer than the host said, or buffers missing: refused with silence.
    if (! active || ! allOutputs || frames > maximumFrames)
    {
        if (hasOutput)
            silence();

        // Changes waiting for the host still go out when the block is refused.
        sendChangesToHost (call.out_events);
        return CLAP_PROCESS_ERROR;
    }

    // Tells the host that no channel is constant. A bit left set from an earlier block would let
    // it read one sample and take the rest as equal.
    call.audio_outputs[0].constant_mask = 0;

    // An empty block still delivers parameter changes both ways, but the processor is not run.
    if (frames == 0)
    {
        sendChangesToHost (call.out_events);
        return CLAP_PROCESS_CONTINUE;
    }

    // The output takes the input, unless the host gave the same buffer for both.
    const auto* input = call.audio_inputs_count > 0 && call.audio_inputs != nullptr ? &call.audio_inputs[0] : nullptr;
    // An input with fewer channels than the main bus is ignored as a whole: one channel offered to
    // a stereo bus gives silence, not a half-filled pair.
    const auto inputUsable = input != nullptr && input->data32 != nullptr && input->channel_count >= static_cast<uint32_t> (mainInputs);

    // The processor works in place, so the output buffers must hold its input first. With a mono
    // input and a stereo output, channel 0 is copied and channel 1 is zeroed. The move, unlike
    // memcpy, allows the two buffers to overlap.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = channels[static_cast<size_t> (ch)];
        const auto* in = inputUsable && ch < mainInputs ? input->data32[ch] : nullptr;

        if (in == nullptr)
            std::fill_n (out, frames, 0.0f);
        else if (in != out)
            std::memmove (out, in, frames * sizeof (float));
    }

    playHead.setTransport (call.transport, sampleRate);
    // Wraps the host's output pointers without copying, so what the processor writes is already in
    // place.
    juce::AudioBuffer<float> buffer (channels.data(), numChannels, static_cast<int> (frames));

    // A suspended processor must not be run; the host gets silence and a normal status.
    if (processor->isSuspended())
        buffer.clear();
    else
        processor->processBlock (buffer, noMidi);

    // The host's transport is valid for this call alone, so the play head lets go of it before
    // returning.
    playHead.setTransport (nullptr, sampleRate);
    sendChangesToHost (call.out_events);
    return CLAP_PROCESS_CONTINUE;
}

//==============================================================================
uint32_t ClapInstance::audioPortCount (bool isInput) const { return static_cast<uint32_t> (processor->getBusCount (isInput)); }

bool ClapInstance::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    // An index out of range gives a null bus, which ends the host's enumeration with false.
    const auto* bus = processor->getBus (isInput, static_cast<int> (index));

    if (bus == nullptr)
        return false;

    const auto layout = shownLayout (*bus);
    info = {};
    // Input 1 gets ID 1, output 0 gets 0x100 and output 1 gets 0x101, so inputs and outputs cannot
    // share an ID while there are fewer than 256 inputs.
    info.id = isInput ? index : outputPortIdBase + index;
    bus->getName().copyToUTF8 (info.name, sizeof (info.name));
    info.flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info.channel_count = static_cast<uint32_t> (layout.size());
    info.port_type = portType (layout);
    info.in_place_pair = CLAP_INVALID_ID;

    // The main input and main output name each other, input 0 pointing to 0x100 and output 0 to 0.
    // The host may then pass one buffer for both, which process() handles by skipping the copy.
    // Other ports keep the invalid ID.
    if (index == 0 && processor->getBusCount (! isInput) > 0)
        info.in_place_pair = isInput ? outputPortIdBase : 0;

    return true;
}

uint32_t ClapInstance::portConfigCount() const { return static_cast<uint32_t> (portConfigs.size()); }

bool ClapInstance::portConfig (uint32_t index, clap_audio_ports_config& config) const
{
    if (index >= portConfigs.size())
        return false;

    const auto& [name, layout] = portConfigs[index];
    // Zeroing first leaves a missing main bus with 0 channels and a null port type.
    config = {};
    // selectPortConfig() uses this ID directly as an index, so the two must stay equal.
    config.id = index;
    juce::String (name).copyToUTF8 (config.name, sizeof (config.name));
    config.input_port_count = static_cast<uint32_t> (layout.inputBuses.size());
    config.output_port_count = static_cast<uint32_t> (layout.outputBuses.size());
    config.has_main_input = ! layout.inputBuses.isEmpty();
    config.has_main_output = ! layout.outputBuses.isEmpty();

    if (config.has_main_input)
    {
        config.main_input_channel_count = static_cast<uint32_t> (layout.getMainInputChannels());
        config.main_input_port_type = portType (layout.getMainInputChannelSet());
    }

    if (config.has_main_output)
    {
        config.main_output_channel_count = static_cast<uint32_t> (layout.getMainOutputChannels());
        config.main_output_port_type = portType (layout.getMainOutputChannelSet());
    }

    return true;
}

bool ClapInstance::selectPortConfig (clap_id id)
{
    // The processor is prepared for its present layout while active, so the host has to deactivate
    // before choosing another.
    if (active || id >= portConfigs.size())
        return false;

    return processor->setBusesLayout (portConfigs[id].layout);
}

// Clamped before the cast, since -1 would turn into 4294967295 frames.
uint32_t ClapInstance::latency() const { return static_cast<uint32_t> (std::max (processor->getLatencySamples(), 0)); }

uint32_t ClapInstance::tail() const
{
    const auto seconds = processor->getTailLengthSeconds();

    // Handled apart because rounding infinity to an integer has no defined result. CLAP reads this
    // value as a tail without end.
    if (std::isinf (seconds))
        return std::numeric_limits<int32_t>::max();

    // Uses the rate of the last activation: 0.5 seconds at 48000 Hz gives 24000 frames. Zero or
    // negative lengths give 0.
    return seconds > 0.0 ? static_cast<uint32_t> (std::min (std::lround (seconds * sampleRate), static_cast<long> (std::numeric_limits<int32_t>::max()))) : 0;
}

//==============================================================================
uint32_t ClapInstance::parameterCount() const { return static_cast<uint32_t> (parameters.size()); }

bool ClapInstance::parameterInfo (uint32_t index, clap_param_info& info) const
{
    if (index >= parameters.size())
        return false;

    const auto& entry = *parameters[index];
    const auto& parameter = *entry.parameter;
    info = {};
    info.id = entry.id;
    // The entry's own address, which the host hands back in its events for findParameter() to
    // recognise. It holds as long as the instance does.
    info.cookie = const_cast<Parameter*> (&entry);
    info.flags = 0;

    if (parameter.isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;

    if (parameter.isDiscrete())
        info.flags |= CLAP_PARAM_IS_STEPPED;

    parameter.getName (CLAP_NAME_SIZE).copyToUTF8 (info.name, sizeof (info.name));
    // The host sees the framework's normalised range, so values pass between host and parameter
    // without conversion.
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = parameter.getDefaultValue();
    return true;
}

// The cookie is compared, never dereferenced, so a stale or foreign pointer does no harm and the
// ID still finds the entry. Null means that neither matched.
const ClapInstance::Parameter* ClapInstance::findParameter (clap_id id, const void* cookie) const noexcept
{
    // A cookie is taken only when it is one this instance gave.
    for (const auto& entry : parameters)
        if (entry.get() == cookie || (entry->id == id))
            return entry.get();

    return nullptr;
}

bool ClapInstance::parameterValue (clap_id id, double& value) const
{
    if (const auto* entry = findParameter (id))
    {
        value = entry->parameter->getValue();
        return true;
    }

    return false;
}

bool ClapInstance::parameterText (clap_id id, double value, char* text, uint32_t size) const
{
    const auto* entry = findParameter (id);

    if (entry == nullptr || text == nullptr || size == 0)
        return false;

    // The size limits the text twice: as a length in characters, then as bytes including the
    // terminator, since one character may take several bytes in UTF-8.
    entry->parameter->getText (static_cast<float> (value), static_cast<int> (size)).copyToUTF8 (text, size);
    return true;
}

bool ClapInstance::parameterFromText (clap_id id, const char* text, double& value) const
{
    const auto* entry = findParameter (id);

    if (entry == nullptr || text == nullptr)
        return false;

    // The result is normalised, from the same scale that parameterInfo() announces.
    value = entry->parameter->getValueForText (juce::String::fromUTF8 (text));
    return true;
}

// The route for parameter changes when no audio is processed. It keeps the order of process(): the
// host's values go in first, then the plug-in's changes go out.
void ClapInstance::flush (const clap_input_events* in, const clap_output_events* out) noexcept
{
    applyEvents (in);
    sendChangesToHost (out);
}

void ClapInstance::applyEvents (const clap_input_events* in) noexcept
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    for (uint32_t i = 0, n = in->size (in); i < n; ++i)
    {
        const auto* header = in->get (in, i);

        // Type numbers have a meaning just within their event space, so the space is checked
        // first. The size check makes sure the whole struct is there before the header is read as
        // one.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value))
            continue;

        // Possible because the header is the first member of the event struct.
        const auto& event = *reinterpret_cast<const clap_event_param_value*> (header);

        if (const auto* entry = findParameter (event.param_id, event.cookie))
            applyHostValue (*entry, event.value);
    }
}

void ClapInstance::applyHostValue (const Parameter& entry, double value) noexcept
{
    // A value that is no number would be saved in the state, which the plug-in then refuses.
    const auto newValue = static_cast<float> (value);

    // Dropping a value the parameter already has keeps repeated automation points from notifying
    // listeners again.
    if (std::isnan (newValue) || juce::approximatelyEqual (entry.parameter->getValue(), newValue))
        return;

    // The parameter calls its listeners before the next line returns, and
    // audioProcessorParameterChanged() sees this mark and does not queue the value. Values outside
    // the range are clamped, so 1.3 becomes 1.
    const ThreadMark applying (threadApplyingHostValue);
    entry.parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, newValue));
}

void ClapInstance::sendChangesToHost (const clap_output_events* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return;

    for (auto& entry : parameters)
    {
        // The lambda returns whether the host accepted the event, as its queue may be full. The
        // event lives on the stack, so the host has to copy it during try_push.
        entry->toHost.take ([&] (HostParameterChanges::Kind kind, float value)
                            {
                                if (kind == HostParameterChanges::Kind::value)
                                {
                                    clap_event_param_value event {};
                                    // The fields are size, time, space, type and flags. With time
                                    // 0 throughout, the events are in time order whatever order
                                    // the parameters come in.
                                    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                                    event.param_id = entry->id;
                                    event.cookie = entry.get();
                                    // In CLAP, -1 in these four fields is a wildcard: the value is
                                    // for the whole parameter, not for one note.
                                    event.note_id = -1;
                                    event.port_index = -1;
                                    event.channel = -1;
                                    event.key = -1;
                                    event.value = value;
                                    return out->try_push (out, &event.header);
                                }

                                clap_event_param_gesture event {};
                                // Begin and end share one struct and differ in the type alone.
                                const auto type = kind == HostParameterChanges::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
                                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, static_cast<uint16_t> (type), 0 };
                                event.param_id = entry->id;
                                return out->try_push (out, &event.header);
                            });
    }
}

//==============================================================================
void ClapInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The host's own value is not echoed back to it.
    if (index < 0 || static_cast<size_t> (index) >= parameters.size() || threadApplyingHostValue.load() == juce::Thread::getCurrentThreadId())
        return;

    // The check above compares threads instead of testing a flag, so a change made in the editor
    // while the audio thread applies a host value is still reported.
    parameters[static_cast<size_t> (index)]->toHost.reportValue (newValue);
    requestFlush();
}

void ClapInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index < 0 || static_cast<size_t> (index) >= parameters.size())
        return;

    parameters[static_cast<size_t> (index)]->toHost.reportGestureBegin();
    requestFlush();
}

void ClapInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index < 0 || static_cast<size_t> (index) >= parameters.size())
        return;

    parameters[static_cast<size_t> (index)]->toHost.reportGestureEnd();
    requestFlush();
}

void ClapInstance::requestFlush()
{
    // Inside a process call the host takes the changes as it returns.
    if (audioThread.load() == juce::Thread::getCurrentThreadId())
        return;

    // On other threads nothing may be about to collect the change, for instance while the host is
    // not processing, so the host is asked to call flush() or process().
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

//==============================================================================
bool ClapInstance::saveState (const clap_ostream& stream)
{
    if (stream.write == nullptr)
        return false;

    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);

    // A host's stream may take fewer bytes than it is given.
    for (size_t written = 0; written < bytes.getSize();)
    {
        // Continues where the last write stopped: 10000 bytes to a stream that takes 4096 at a
        // time go out as 4096, 4096 and 1808.
        const auto n = stream.write (&stream, static_cast<const char*> (bytes.getData()) + written, bytes.getSize() - written);

        // Zero counts as failure too, as a stream that takes nothing would keep this loop running
        // forever.
        if (n <= 0)
            return false;

        written += static_cast<size_t> (n);
    }

    return true;
}

bool ClapInstance::loadState (const clap_istream& stream)
{
    if (stream.read == nullptr)
        return false;

    juce::MemoryOutputStream bytes;
    char chunk[4096];

    for (;;)
    {
        // A read may return less than a full chunk, so just 0 marks the end. An error leaves
        // before the processor is touched, and the present state stays.
        const auto n = stream.read (&stream, chunk, sizeof (chunk));

        if (n < 0)
            return false;

        if (n == 0)
            break;

        bytes.write (chunk, static_cast<size_t> (n));
    }

    // An empty state is refused, and so is one whose size would not fit the int that the framework
    // takes.
    if (bytes.getDataSize() == 0 || bytes.getDataSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    processor->setStateInformation (bytes.getData(), static_cast<int> (bytes.getDataSize()));

    // setStateInformation() returns nothing, so the processor is asked afterwards whether it took
    // the state. One without this interface counts as having taken it.
    if (auto* answer = dynamic_cast<RestoredStateAnswer*> (processor.get()))
        return answer->lastStateWasRestored();

    return true;
}

//==============================================================================
const char* ClapInstance::windowApi() noexcept
{
   #if JUCE_WINDOWS
    // Has to match the member of clap_window that guiSetParent() reads on the same platform.
    return CLAP_WINDOW_API_WIN32;
   #elif JUCE_MAC
    return CLAP_WINDOW_API_COCOA;
   #else
    return CLAP_WINDOW_API_X11;
   #endif
}

bool ClapInstance::guiCreate()
{
    // One editor at a time: the host must destroy the first before creating another.
    if (editor != nullptr || ! processor->hasEditor())
        return false;

    // Before the lock: taking the host's loop stops the framework's own thread, which a held
    // lock would park.
    if (hostFds != nullptr)
        messageLoop->attachToHost (host, *hostFds);

    // ClapEditor needs the message thread or its lock, and the host's thread need not be the
    // framework's.
    const juce::MessageManagerLock lock;
    editor = std::make_unique<ClapEditor> (*processor);

    if (! editor->isValid())
    {
        // A failed creation is undone in full, as the host will not call destroy for it. The loop
        // goes back to the framework.
        editor.reset();
        messageLoop->detachFromHost();
        return false;
    }

    return true;
}

void ClapInstance::guiDestroy()
{
    if (editor != nullptr)
    {
        // The framework's own thread may be painting the editor.
        const juce::MessageManagerLock lock;
        editor.reset();
    }

    // Runs after the lock above is released, and also when no editor was open: the destructor
    // comes here even if the host has already closed the editor.
    messageLoop->detachFromHost();
}

bool ClapInstance::guiSetScale (double scale)
{
    // Written as a negated comparison so that NaN is refused as well; infinity is caught by the
    // last test.
    if (editor == nullptr || ! (scale > 0.0) || ! std::isfinite (scale))
        return false;

    const juce::MessageManagerLock lock;
    editor->setHostScale (static_cast<float> (scale));
    return true;
}

bool ClapInstance::guiSize (uint32_t& width, uint32_t& height)
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    // Includes the scale set so far, so a host that sets a scale has to ask for the size again.
    const auto size = editor->physicalSize();
    width = static_cast<uint32_t> (size.getWidth());
    height = static_cast<uint32_t> (size.getHeight());
    return true;
}

bool ClapInstance::guiSetSize (uint32_t width, uint32_t height)
{
    // The editor keeps its one size: only that size is taken.
    uint32_t w = 0, h = 0;
    // For an editor of 800 by 600, that pair is accepted and 801 by 600 is refused. Without an
    // editor guiSize() fails and the zeros are not compared.
    return guiSize (w, h) && w == width && h == height;
}

bool ClapInstance::guiSetParent (const clap_window& window)
{
    if (editor == nullptr)
        return false;

   #if JUCE_WINDOWS
    auto* native = window.win32;
   #elif JUCE_MAC
    auto* native = window.cocoa;
   #else
    // An X11 window is a number, not an address. It is widened to pointer size and carried in the
    // pointer that the framework expects; window 0 becomes null and is refused below.
    auto* native = reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (window.x11));
   #endif

    if (native == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    editor->attachTo (native);
    return true;
}

bool ClapInstance::guiShow (bool visible)
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    // Hiding keeps the editor and its parent, so it can be shown again without being created anew.
    editor->setShown (visible);
    return true;
}

void ClapInstance::onFd (int fd) { messageLoop->onFd (fd); }
