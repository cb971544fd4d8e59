// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once
// A small CLAP host: loads a .clap with the system's loader (dlopen, or LoadLibrary on
// Windows; on macOS the binary inside the bundle), enters it through clap_entry, creates
// plug-ins from its factory and drives processing, parameters, state and the editor as a
// DAW does, with a main loop that serves the plug-in's timers and file descriptors. It
// knows no particular plug-in: callers pass the file's path and the plug-in's ID.
#include "ClapApi.h"

#include "Buses.h"
#include "Transport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace claphost
{
//==============================================================================
/** A loaded .clap: opened, its entry initialised with the file's path, and left in reverse. */
class Module
{
public:
    static std::unique_ptr<Module> load (const std::string& path, std::string& error);
    ~Module();

    const clap_plugin_entry& entry() const { return *entryPoint; }
    const clap_plugin_factory* factory() const;

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

private:
    Module() = default;
    void* handle = nullptr;
    const clap_plugin_entry* entryPoint = nullptr;
};

//==============================================================================
/** Any core event a host sends or receives, in one slot. */
union AnyEvent
{
    clap_event_header header;
    clap_event_param_value paramValue;
    clap_event_param_gesture paramGesture;
    clap_event_transport transport;
};

/** Events for one process call or flush, in time order, whose storage is kept between blocks. */
class InputEvents
{
public:
    InputEvents();
    void reserve (size_t count) { events.reserve (count); }
    void clear() { events.clear(); }
    void add (const AnyEvent& event) { events.push_back (event); }
    void addParamValue (clap_id id, double value, uint32_t time = 0, void* cookie = nullptr);
    const clap_input_events* list() const { return &clapList; }

private:
    std::vector<AnyEvent> events;
    clap_input_events clapList {};
};

/** What the plug-in sends back, in a bounded list: pushes beyond the reserved room are refused,
    never allocated, as on a real host's audio thread. */
class OutputEvents
{
public:
    explicit OutputEvents (size_t room = 256);
    void clear() { count = 0; }

    /** A copy of what was received, in order; not for the audio thread. */
    std::vector<AnyEvent> received() const { return { events.begin(), events.begin() + static_cast<std::ptrdiff_t> (count) }; }
    const clap_output_events* list() const { return &clapList; }

private:
    std::vector<AnyEvent> events;
    size_t count = 0;
    clap_output_events clapList {};
};

//==============================================================================
using anyhost::BufferUse;
using anyhost::Layout;
using anyhost::Transport;

/** The position as CLAP carries it: fixed point, 2^31 steps a beat. */
double onBeatGrid (double quarterNotes);

clap_event_transport toClapTransport (const Transport& transport);

//==============================================================================
/** While one lives, its thread is the host's audio thread: inside a process call, or a flush
    during processing. */
struct AudioThreadScope
{
    AudioThreadScope();
    ~AudioThreadScope();
    AudioThreadScope (const AudioThreadScope&) = delete;
    AudioThreadScope& operator= (const AudioThreadScope&) = delete;
};

/** Which of the host's services a plug-in finds, as hosts differ in them. */
struct HostOptions
{
    bool timerSupport = true;
    bool posixFdSupport = true;
};

/** The host's side of one instance: its clap_host, the services it offers, and what the
    plug-in asked of them. The services' calls are expected on the main thread. */
class HostServices
{
public:
    explicit HostServices (HostOptions options);

    const clap_host* host() const { return &clapHost; }
    /** The thread that made the instance, outside process calls; the audio thread is the one inside them. */
    bool isMainThread() const;
    static bool isAudioThread();

    struct Timer
    {
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };

    HostOptions options;
    std::thread::id mainThread = std::this_thread::get_id();
    std::map<clap_id, Timer> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    std::atomic<bool> callbackRequested { false }, flushRequested { false };
    std::atomic<int> misplacedCalls { 0 };

private:
    clap_host clapHost {};
    clap_id nextTimerId = 1;

    friend struct HostCallbacks;
};

//==============================================================================
/** One plug-in instance as a DAW holds it. */
class PluginInstance
{
public:
    PluginInstance (const Module& module, const std::string& pluginId, HostOptions options = {});
    ~PluginInstance();

    bool isValid() const { return plugin != nullptr; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return plugin == nullptr ? nullptr : static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    /** Chooses the ports' configuration for the layout, activates and starts processing. */
    /** The layout's main ports, stereo or mono; the sidechain port is always there. */
    bool prepare (double sampleRate, uint32_t maxBlockSize, Layout layout = {}, uint32_t minBlockSize = 1);
    void stop();

    /** Stops and starts processing while the instance stays active, as hosts do when the
        transport or the audio device pauses. */
    void stopProcessing();
    bool startProcessing();

    /** One process call: the output replaces the main channels. No allocation once prepared. */
    clap_process_status process (std::vector<std::vector<float>>& mainChannels,
                                 std::vector<std::vector<float>>* sidechainChannels,
                                 uint32_t numSamples,
                                 const Transport& transport,
                                 const InputEvents* events = nullptr,
                                 OutputEvents* out = nullptr,
                                 const BufferUse& use = {});

    /** A parameters flush, as hosts call it while audio is stopped. */
    void flush (const InputEvents& events, OutputEvents& out);

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& bytes) const;

    double parameterValue (clap_id id) const;
    clap_id findParameter (const std::string& name) const;

    /** The host's main loop for the given time: the plug-in's file descriptors and timers, and
        the callbacks it asked for, on this thread. */
    void runMainLoop (std::chrono::milliseconds duration);

    HostServices services;
    const clap_plugin* plugin = nullptr;

private:
    Layout currentLayout;
    bool active = false, processing = false;
    int64_t steadyTime = 0;

    // What process calls point at, sized when prepared.
    std::vector<std::vector<float>> inputCopy, sidechainSilence;
    std::vector<float*> mainInPointers, sidechainPointers, mainOutPointers;
    clap_audio_buffer inputs[2] {}, outputs[1] {};
    InputEvents noEvents;
    OutputEvents discarded;
};

} // namespace claphost
