// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapHost.h"

#include <algorithm>
#include <cmath>
#include <optional>

#if ! defined(_WIN32)
 #include <poll.h>
#endif

namespace claphost
{
// Drives one CLAP plug-in through its life as a host does: create, activate, process, save and
// load state, and run its main-thread callbacks. A failed creation or init leaves the plug-in
// pointer null. prepare() picks a port configuration, sizes the buffers, activates and starts
// processing; process() then runs one block at a time through those buffers. The active and
// processing flags record how far the plug-in has got, so that stopping undoes just the steps that
// succeeded. runMainLoop() serves the callback requests, timers and descriptors held in the shared
// services object.
PluginInstance::PluginInstance (const Module& module, const std::string& pluginId, HostOptions options)
    : services (options)
{
    const auto* factory = module.factory();

    if (factory == nullptr)
        return;

    plugin = factory->create_plugin (factory, services.host(), pluginId.c_str());

    if (plugin == nullptr)
        return;

    if (! plugin->init (plugin))
    {
        // CLAP wants destroy even after a failed init. The null pointer then keeps the destructor
        // from destroying it twice.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

PluginInstance::~PluginInstance()
{
    if (plugin == nullptr)
        return;

    stop();
    plugin->destroy (plugin);
}

// Returns false when no configuration fits, or when activation or the start of processing is
// refused. If only the start fails, the plug-in stays active and the next stop() deactivates it.
bool PluginInstance::prepare (double sampleRate, uint32_t maxBlockSize, Layout layout, uint32_t minBlockSize)
{
    // CLAP allows configuration selection and activation only while the plug-in is deactivated, so
    // a repeated prepare() first takes it down.
    stop();

    // A host picks the configuration whose main ports have the width it wants.
    if (const auto* configs = extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG))
    {
        bool chosen = false;

        // A refused select leaves chosen false, and the search goes on to the next matching
        // configuration.
        for (uint32_t i = 0; i < configs->count (plugin) && ! chosen; ++i)
        {
            clap_audio_ports_config config {};

            if (configs->get (plugin, i, &config) && config.main_input_channel_count == static_cast<uint32_t> (layout.mainChannels)
                && config.main_output_channel_count == static_cast<uint32_t> (layout.mainChannels))
                chosen = configs->select (plugin, config.id);
        }

        if (! chosen)
            return false;
    }
    else if (layout.mainChannels != 2)
    {
        return false;
    }

    currentLayout = layout;
    const auto channels = static_cast<size_t> (layout.mainChannels);
    // Sized for the largest block here, so process() can copy without allocating; numSamples must
    // therefore not exceed maxBlockSize. The new sidechain vectors are zero-filled, which makes
    // them the silence.
    inputCopy.assign (channels, std::vector<float> (maxBlockSize));
    sidechainSilence.assign (2, std::vector<float> (maxBlockSize));
    mainInPointers.assign (channels, nullptr);
    mainOutPointers.assign (channels, nullptr);
    sidechainPointers.assign (2, nullptr);

    if (! plugin->activate (plugin, sampleRate, minBlockSize, maxBlockSize))
        return false;

    active = true;
    return startProcessing();
}

void PluginInstance::stop()
{
    // Processing has to end before deactivation. Both steps check their flags, so a second stop()
    // does nothing to the plug-in.
    stopProcessing();

    if (active)
        plugin->deactivate (plugin);

    active = false;
}

void PluginInstance::stopProcessing()
{
    // Both are audio-thread calls.
    const AudioThreadScope audioThread;

    if (processing)
        plugin->stop_processing (plugin);

    processing = false;
}

bool PluginInstance::startProcessing()
{
    const AudioThreadScope audioThread;

    // Calling this while already processing just returns true; on an inactive plug-in it returns
    // false.
    if (active && ! processing)
        processing = plugin->start_processing (plugin);

    return processing;
}

// mainChannels is both source and destination: the plug-in's output replaces the input samples.
clap_process_status PluginInstance::process (std::vector<std::vector<float>>& mainChannels,
                                             std::vector<std::vector<float>>* sidechainChannels,
                                             uint32_t numSamples,
                                             const Transport& transport,
                                             const InputEvents* events,
                                             OutputEvents* out,
                                             const BufferUse& use)
{
    for (size_t ch = 0; ch < mainInPointers.size(); ++ch)
    {
        // Without in-place use the plug-in reads from a copy, so writing an output sample can't
        // change input it has yet to read.
        if (! use.inPlace)
            std::copy_n (mainChannels[ch].data(), numSamples, inputCopy[ch].data());

        mainInPointers[ch] = use.inPlace ? mainChannels[ch].data() : inputCopy[ch].data();
        mainOutPointers[ch] = mainChannels[ch].data();
    }

    // Decided per channel: with a one-channel sidechain, channel 0 is the caller's and channel 1
    // is silence.
    for (size_t ch = 0; ch < sidechainPointers.size(); ++ch)
        sidechainPointers[ch] = sidechainChannels != nullptr && ch < sidechainChannels->size() ? (*sidechainChannels)[ch].data()
                                                                                               : sidechainSilence[ch].data();

    inputs[0] = { mainInPointers.data(), nullptr, static_cast<uint32_t> (currentLayout.mainChannels), 0, use.inputSilentMask };
    inputs[1] = { sidechainPointers.data(), nullptr, 2, 0, 0 };
    outputs[0] = { mainOutPointers.data(), nullptr, static_cast<uint32_t> (currentLayout.mainChannels), 0, 0 };

    // Held in a local because the call structure keeps only its address, which must stay valid
    // until process returns.
    const auto clapTransport = toClapTransport (transport);
    clap_process call {};
    call.steady_time = steadyTime;
    call.frames_count = numSamples;
    call.transport = transport.present ? &clapTransport : nullptr;
    call.audio_inputs = inputs;
    call.audio_inputs_count = 2;
    call.audio_outputs = outputs;
    call.audio_outputs_count = 1;
    call.in_events = (events != nullptr ? events : &noEvents)->list();
    call.out_events = (out != nullptr ? out : &discarded)->list();

    // The call already holds this block's start. After a block of 512 that started at 0, the next
    // one starts at 512; prepare() does not reset the count.
    steadyTime += numSamples;
    const AudioThreadScope audioThread;
    const auto status = plugin->process (plugin, &call);
    // Events nobody asked for are dropped here, or they would pile up from block to block.
    discarded.clear();
    return status;
}

void PluginInstance::flush (const InputEvents& events, OutputEvents& out)
{
    // Hosts flush on the audio thread while processing, else on the main thread.
    std::optional<AudioThreadScope> audioThread;
    if (processing)
        audioThread.emplace();

    if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->flush (plugin, events.list(), out.list());
}

namespace
{
    struct ByteStream
    {
        std::vector<uint8_t> bytes;
        size_t position = 0;

        static int64_t write (const clap_ostream* stream, const void* data, uint64_t size)
        {
            auto& self = *static_cast<ByteStream*> (stream->ctx);
            const auto* first = static_cast<const uint8_t*> (data);
            self.bytes.insert (self.bytes.end(), first, first + size);
            return static_cast<int64_t> (size);
        }

        // Hosts hand the state over in pieces of their own choosing.
        static int64_t read (const clap_istream* stream, void* data, uint64_t size)
        {
            auto& self = *static_cast<ByteStream*> (stream->ctx);
            // At most 1000 bytes a call: a 2500-byte state arrives as 1000, 1000 and 500, then 0
            // marks its end. position never passes the size, so the unsigned subtraction can't
            // wrap.
            const auto n = std::min<uint64_t> ({ size, self.bytes.size() - self.position, 1000 });
            std::copy_n (self.bytes.data() + self.position, n, static_cast<uint8_t*> (data));
            self.position += n;
            return static_cast<int64_t> (n);
        }
    };
} // namespace

std::vector<uint8_t> PluginInstance::saveState() const
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    ByteStream stream;
    const clap_ostream out { &stream, ByteStream::write };

    // A plug-in without the state extension and a failed save both give an empty vector.
    if (state == nullptr || ! state->save (plugin, &out))
        return {};

    return stream.bytes;
}

bool PluginInstance::loadState (const std::vector<uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    ByteStream stream { bytes, 0 };
    const clap_istream in { &stream, ByteStream::read };
    return state != nullptr && state->load (plugin, &in);
}

double PluginInstance::parameterValue (clap_id id) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    double value = std::nan ("");

    // Set again because a failing call may already have written to value. Callers must test with
    // std::isnan, as NaN equals nothing.
    if (params != nullptr && ! params->get_value (plugin, id, &value))
        value = std::nan ("");

    return value;
}

clap_id PluginInstance::findParameter (const std::string& name) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

    for (uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
    {
        clap_param_info info {};

        if (params->get_info (plugin, i, &info) && name == info.name)
            return info.id;
    }

    return CLAP_INVALID_ID;
}

void PluginInstance::runMainLoop (std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;
    const auto* timerExtension = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    [[maybe_unused]] const auto* fdExtension = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);

    for (;;)
    {
        // Cleared before the call, so a request made during on_main_thread is kept for the next
        // round. This comes before the time check, so even a zero duration serves a pending
        // request.
        if (services.callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);

        auto now = Clock::now();

        if (now >= end)
            return;

        auto wakeAt = end;

        // Sleeps no longer than the earliest timer: with 100 ms left and a timer due in 20 ms, it
        // wakes after 20.
        for (auto& [id, timer] : services.timers)
            wakeAt = std::min (wakeAt, timer.due);

#if defined(_WIN32)
        // Windows hosts hand a plug-in no descriptors: only timers wake this loop.
        std::this_thread::sleep_until (wakeAt);
#else
        std::vector<pollfd> polled;

        for (const auto& [fd, flags] : services.fds)
        {
            short events = 0;
            events |= (flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0;
            events |= (flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0;
            polled.push_back ({ fd, events, 0 });
        }

        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds> (wakeAt - now).count();
        // An overdue timer makes the timeout negative, which poll would take as waiting forever; 0
        // makes it return at once.
        poll (polled.data(), polled.size(), static_cast<int> (std::max<int64_t> (timeout, 0)));

        for (const auto& p : polled)
        {
            // An earlier on_fd call in this loop may have unregistered this descriptor, so it is
            // looked up again.
            if (p.revents == 0 || fdExtension == nullptr || services.fds.count (p.fd) == 0)
                continue;

            clap_posix_fd_flags_t flags = 0;
            flags |= (p.revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : 0;
            flags |= (p.revents & POLLOUT) != 0 ? CLAP_POSIX_FD_WRITE : 0;
            // poll reports these two conditions even though they were not requested above.
            flags |= (p.revents & (POLLERR | POLLHUP)) != 0 ? CLAP_POSIX_FD_ERROR : 0;
            fdExtension->on_fd (plugin, p.fd, flags);
        }

#endif

        now = Clock::now();
        // Ids are gathered first because on_timer may register or unregister timers, which would
        // upset a loop over the map itself.
        std::vector<clap_id> due;

        for (auto& [id, timer] : services.timers)
        {
            if (timer.due <= now)
            {
                due.push_back (id);
                // Counted from now, not from the missed time: a 20 ms timer served 50 ms late
                // fires once, then 20 ms later, with no burst to catch up.
                timer.due = now + std::chrono::milliseconds (timer.periodMs);
            }
        }

        // A timer removed by an earlier callback in this round no longer fires.
        for (const auto id : due)
            if (timerExtension != nullptr && services.timers.count (id) != 0)
                timerExtension->on_timer (plugin, id);
    }
}

} // namespace claphost
