// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(_WIN32)
 #define NOMINMAX
 #include <windows.h>
#else
 #include <dlfcn.h>
 #include <poll.h>
#endif

namespace claphost
{
//==============================================================================
namespace
{
#if defined(_WIN32)
    // Acts as a small CLAP host: it loads a plug-in library, creates an instance, runs audio,
    // parameters and state through it, and serves its callbacks. A Module has to outlive the
    // instances made from it, since their code lives in the library. Calls go from PluginInstance
    // into the plug-in, and the plug-in calls back through HostCallbacks, which finds the shared
    // HostServices by the host pointer and records requests, timers and descriptors there.
    // runMainLoop later acts on those records, so without it no timer, descriptor or requested
    // callback is served. Audio needs a successful prepare before process.
    void* openLibrary (const std::string& path, std::string& error)
    {
        auto* handle = LoadLibraryA (path.c_str());

        if (handle == nullptr)
            error = "LoadLibrary failed with error " + std::to_string (GetLastError());

        return reinterpret_cast<void*> (handle);
    }

    void* findSymbol (void* handle, const char* name) { return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)); }
    void closeLibrary (void* handle) { FreeLibrary (static_cast<HMODULE> (handle)); }
#else
    void* openLibrary (const std::string& path, std::string& error)
    {
        // RTLD_NOW resolves symbols at once, so a missing one fails here with a message and not
        // later inside a call; RTLD_LOCAL keeps the plug-in's symbols from satisfying other
        // libraries.
        auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            // dlerror clears its message when read and may return null, so it is called once and
            // the result kept.
            const auto* why = dlerror();
            error = why != nullptr ? why : "dlopen failed";
        }

        return handle;
    }

    void* findSymbol (void* handle, const char* name) { return dlsym (handle, name); }
    void closeLibrary (void* handle) { dlclose (handle); }
#endif
} // namespace

// Opens the library, finds clap_entry and initialises it, in that order. The Module owns the
// handle from the start, so each early return lets the destructor undo just the steps that
// succeeded. On failure the result is null and error says which step stopped it.
std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
    std::unique_ptr<Module> module (new Module());
    module->handle = openLibrary (path, error);

    if (module->handle == nullptr)
        return nullptr;

    module->entryPoint = static_cast<const clap_plugin_entry*> (findSymbol (module->handle, "clap_entry"));

    if (module->entryPoint == nullptr)
    {
        error = "no clap_entry";
        return nullptr;
    }

    if (! clap_version_is_compatible (module->entryPoint->clap_version) || ! module->entryPoint->init (path.c_str()))
    {
        error = "clap_entry refused to initialise";
        // deinit belongs only to an entry whose init succeeded. Clearing the pointer makes the
        // destructor skip it and still close the library.
        module->entryPoint = nullptr;
        return nullptr;
    }

    return module;
}

// deinit runs code inside the library, so it has to come before the library is closed.
Module::~Module()
{
    if (entryPoint != nullptr)
        entryPoint->deinit();

    if (handle != nullptr)
        closeLibrary (handle);
}

// Needs a Module that load returned, as entryPoint is used unchecked. The result can be null when
// the library offers no plug-in factory, and the PluginInstance constructor tests for that.
const clap_plugin_factory* Module::factory() const
{
    return static_cast<const clap_plugin_factory*> (entryPoint->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

//==============================================================================
namespace
{
    uint32_t inputSize (const clap_input_events* list) { return static_cast<uint32_t> (static_cast<const std::vector<AnyEvent>*> (list->ctx)->size()); }

    const clap_event_header* inputGet (const clap_input_events* list, uint32_t index)
    {
        const auto& events = *static_cast<const std::vector<AnyEvent>*> (list->ctx);
        // An index past the end gives null. The pointer leads into the vector, so it holds only
        // until the vector changes.
        return index < events.size() ? &events[index].header : nullptr;
    }

    bool outputPush (const clap_output_events* list, const clap_event_header* event)
    {
        auto& events = *static_cast<std::vector<AnyEvent>*> (list->ctx);

        // Three cases are refused: no event, an event larger than the AnyEvent that stores it, and
        // a list whose reserved capacity is used up. The last keeps push_back from allocating on
        // the audio thread.
        if (event == nullptr || event->size > sizeof (AnyEvent) || events.size() == events.capacity())
            return false;

        AnyEvent copy {};
        // Copies only the size that the event declares; the rest of the AnyEvent stays zero. The
        // plug-in may reuse its own event as soon as the push returns.
        std::memcpy (&copy, event, event->size);
        events.push_back (copy);
        return true;
    }
} // namespace

InputEvents::InputEvents()
{
    // ctx points at this object's own vector, so a list handed to a plug-in is valid only while
    // this object stays alive at the same address.
    interface.ctx = &events;
    interface.size = inputSize;
    interface.get = inputGet;
}

void InputEvents::addParamValue (clap_id id, double value, uint32_t time, void* cookie)
{
    AnyEvent event {};
    event.paramValue.header = { sizeof (clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.paramValue.param_id = id;
    event.paramValue.cookie = cookie;
    // The wildcard -1 in note, port, channel and key addresses the parameter as a whole.
    event.paramValue.note_id = -1;
    event.paramValue.port_index = -1;
    event.paramValue.channel = -1;
    event.paramValue.key = -1;
    event.paramValue.value = value;
    add (event);
}

OutputEvents::OutputEvents (size_t room)
{
    // The reservation sets how many events fit, because outputPush compares the size with the
    // capacity. A vector may reserve more than asked, so room is a lower bound and not an exact
    // limit.
    events.reserve (room);
    interface.ctx = &events;
    interface.try_push = outputPush;
}

//==============================================================================
double onBeatGrid (double quarterNotes)
{
    // Rounds exactly as song_pos_beats is rounded in toClapTransport, so the result is the
    // position a plug-in reads from the transport, and comparisons against it need no tolerance
    // for the fixed-point step.
    return static_cast<double> (std::llround (quarterNotes * static_cast<double> (CLAP_BEATTIME_FACTOR)))
           / static_cast<double> (CLAP_BEATTIME_FACTOR);
}

// Flags tell the plug-in which fields to read, so a field without its flag stays zero and
// unannounced. The time signature is 4/4 in each result, which is why bars below are 4 quarter
// notes long.
clap_event_transport toClapTransport (const Transport& t)
{
    clap_event_transport clap {};
    clap.header = { sizeof (clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    clap.flags = CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    clap.tsig_num = 4;
    clap.tsig_denom = 4;

    if (t.playing)
        clap.flags |= CLAP_TRANSPORT_IS_PLAYING;

    if (t.hasTempo)
    {
        clap.flags |= CLAP_TRANSPORT_HAS_TEMPO;
        clap.tempo = t.tempo;
    }

    if (t.hasBeats)
    {
        clap.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
        clap.song_pos_beats = std::llround (t.quarterNotes * static_cast<double> (CLAP_BEATTIME_FACTOR));
        // floor rather than truncation: position -1 gives bar -1 starting at -4, where truncation
        // would give bar 0 and a start after the position.
        const auto bar = std::floor (t.quarterNotes / 4.0);
        clap.bar_number = static_cast<int32_t> (bar);
        clap.bar_start = std::llround (bar * 4.0 * static_cast<double> (CLAP_BEATTIME_FACTOR));

        // The song position in seconds is derived from beats and tempo, as if the tempo had held
        // since 0: 6 quarter notes at 90 BPM are 4 s. A tempo of 0 would divide by zero, so the
        // seconds are left out.
        if (t.hasTempo && t.tempo > 0.0)
        {
            clap.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
            clap.song_pos_seconds = std::llround (t.quarterNotes * 60.0 / t.tempo * static_cast<double> (CLAP_SECTIME_FACTOR));
        }
    }

    return clap;
}

//==============================================================================
namespace
{
    // The thread inside a process call is the audio thread, whichever thread the caller uses.
    thread_local bool insideProcessCall = false;

    // Marks the current thread for as long as the object lives, and clears the mark on any way
    // out. The destructor writes false and not the earlier value, so scopes must not be nested on
    // one thread.
    struct ProcessingScope
    {
        ProcessingScope() { insideProcessCall = true; }
        ~ProcessingScope() { insideProcessCall = false; }
    };
} // namespace

// A thread that is inside a process call does not count as the main thread, even when it is the
// same one. The two thread checks therefore never both answer true.
bool HostServices::isMainThread() const { return std::this_thread::get_id() == mainThread && ! insideProcessCall; }
bool HostServices::isAudioThread() { return insideProcessCall; }

//==============================================================================
struct HostCallbacks
{
    // Works because the HostServices constructor stores its own address in host_data.
    static HostServices& of (const clap_host* host) { return *static_cast<HostServices*> (host->host_data); }

    // Counts a call made from the wrong thread and lets it go ahead, so a caller can inspect
    // misplacedCalls afterwards.
    static void onMainThreadOnly (const clap_host* host)
    {
        if (! of (host).isMainThread())
            ++of (host).misplacedCalls;
    }

    // clap_host
    static void requestRestart (const clap_host* host) { of (host).restartRequested = true; }
    // Nothing to do: a block is processed when the owner calls PluginInstance::process.
    static void requestProcess (const clap_host*) {}
    // Only raises a flag, since plug-ins may ask from any thread; runMainLoop answers it with
    // on_main_thread.
    static void requestCallback (const clap_host* host) { of (host).callbackRequested = true; }

    // thread-check
    static bool isMainThread (const clap_host* host) { return of (host).isMainThread(); }
    static bool isAudioThread (const clap_host*) { return HostServices::isAudioThread(); }

    // log
    static void log (const clap_host* host, clap_log_severity, const char* message)
    {
        auto& services = of (host);
        // Plug-ins may log from several threads at once, and growing the shared list needs the
        // lock. The text is copied, as the plug-in's pointer need not outlive the call.
        const std::lock_guard<std::mutex> lock (services.logLock);
        services.log.emplace_back (message != nullptr ? message : "");
    }

    // params
    static void paramsRescan (const clap_host* host, clap_param_rescan_flags)
    {
        onMainThreadOnly (host);
        ++of (host).paramsRescans;
    }
    static void paramsClear (const clap_host* host, clap_id, clap_param_clear_flags) { onMainThreadOnly (host); }
    static void paramsRequestFlush (const clap_host* host) { of (host).flushRequested = true; }

    // state
    static void markDirty (const clap_host* host)
    {
        onMainThreadOnly (host);
        ++of (host).markDirtyCount;
    }

    // latency, tail, audio ports
    static void latencyChanged (const clap_host* host) { onMainThreadOnly (host); }
    static void tailChanged (const clap_host*) {}
    static bool audioPortsIsRescanFlagSupported (const clap_host*, uint32_t) { return true; }
    static void audioPortsRescan (const clap_host* host, uint32_t) { onMainThreadOnly (host); }

    // gui
    static void guiResizeHintsChanged (const clap_host* host) { onMainThreadOnly (host); }
    static bool guiRequestResize (const clap_host* host, uint32_t, uint32_t)
    {
        onMainThreadOnly (host);
        // Tells the plug-in that its window keeps its size.
        return false;
    }
    static bool guiRequestShow (const clap_host*) { return false; }
    static bool guiRequestHide (const clap_host*) { return false; }
    static void guiClosed (const clap_host*, bool) {}

    // timer support
    static bool registerTimer (const clap_host* host, uint32_t periodMs, clap_id* timerId)
    {
        onMainThreadOnly (host);
        auto& services = of (host);
        const auto id = services.nextTimerId++;
        // The stored period is at least 1 ms. With 0 the timer would be due again on each pass of
        // runMainLoop, which would then never wait. The first due time uses the period as given,
        // so 0 fires on the next pass.
        services.timers[id] = { std::max<uint32_t> (periodMs, 1), std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs) };
        *timerId = id;
        return true;
    }
    static bool unregisterTimer (const clap_host* host, clap_id timerId)
    {
        onMainThreadOnly (host);
        // erase returns how many entries it removed, so an unknown id answers false.
        return of (host).timers.erase (timerId) == 1;
    }

    // posix fd support
    static bool registerFd (const clap_host* host, int fd, clap_posix_fd_flags_t flags)
    {
        onMainThreadOnly (host);
        // Registering a descriptor again replaces its flags and does not add a second entry.
        of (host).fds[fd] = flags;
        return true;
    }
    static bool modifyFd (const clap_host* host, int fd, clap_posix_fd_flags_t flags)
    {
        onMainThreadOnly (host);
        auto& fds = of (host).fds;
        const auto it = fds.find (fd);

        // Only a registered descriptor can be modified; otherwise the assignment would have
        // nothing to write to.
        if (it == fds.end())
            return false;

        it->second = flags;
        return true;
    }
    static bool unregisterFd (const clap_host* host, int fd)
    {
        onMainThreadOnly (host);
        return of (host).fds.erase (fd) == 1;
    }

    // The tables are static because a plug-in may keep the pointer it gets. They hold functions
    // only and are shared by all hosts; the state of one host is reached through the host
    // argument.
    static const void* getExtension (const clap_host* host, const char* id)
    {
        static const clap_host_thread_check threadCheck { isMainThread, isAudioThread };
        static const clap_host_log logExtension { log };
        static const clap_host_params params { paramsRescan, paramsClear, paramsRequestFlush };
        static const clap_host_state state { markDirty };
        static const clap_host_latency latency { latencyChanged };
        static const clap_host_tail tail { tailChanged };
        static const clap_host_audio_ports audioPorts { audioPortsIsRescanFlagSupported, audioPortsRescan };
        static const clap_host_gui gui { guiResizeHintsChanged, guiRequestResize, guiRequestShow, guiRequestHide, guiClosed };
        static const clap_host_timer_support timerSupport { registerTimer, unregisterTimer };
        static const clap_host_posix_fd_support fdSupport { registerFd, modifyFd, unregisterFd };

        const auto& options = of (host).options;
        // Comparing as std::string compares the characters and not the pointers. A null id is
        // replaced first, since a string cannot be built from null.
        const std::string name (id != nullptr ? id : "");

        if (name == CLAP_EXT_THREAD_CHECK)
            return &threadCheck;
        if (name == CLAP_EXT_LOG)
            return &logExtension;
        if (name == CLAP_EXT_PARAMS)
            return &params;
        if (name == CLAP_EXT_STATE)
            return &state;
        if (name == CLAP_EXT_LATENCY)
            return &latency;
        if (name == CLAP_EXT_TAIL)
            return &tail;
        if (name == CLAP_EXT_AUDIO_PORTS)
            return &audioPorts;
        if (name == CLAP_EXT_GUI)
            return &gui;
        // Leaving an extension out of the answer is how HostOptions plays a host without timers;
        // the plug-in then sees null, as for an unknown id. Descriptors below work the same way.
        if (name == CLAP_EXT_TIMER_SUPPORT && options.timerSupport)
            return &timerSupport;
        if (name == CLAP_EXT_POSIX_FD_SUPPORT && options.posixFdSupport)
            return &fdSupport;

        return nullptr;
    }
};

HostServices::HostServices (HostOptions optionsIn) : options (optionsIn)
{
    clapHost.clap_version = CLAP_VERSION;
    // The callbacks find this object through this pointer, so it must stay at its address while a
    // plug-in holds the host.
    clapHost.host_data = this;
    clapHost.name = "ToviDrell test host";
    clapHost.vendor = "Quillfen";
    clapHost.url = "";
    clapHost.version = "1.0";
    clapHost.get_extension = HostCallbacks::getExtension;
    clapHost.request_restart = HostCallbacks::requestRestart;
    clapHost.request_process = HostCallbacks::requestProcess;
    clapHost.request_callback = HostCallbacks::requestCallback;
}

//==============================================================================
PluginInstance::PluginInstance (const Module& module, const std::string& pluginId, HostOptions options)
    : services (options)
{
    const auto* factory = module.factory();

    if (factory == nullptr)
        return;

    // The plug-in receives the host pointer here and may keep it, so services has to live as long
    // as the plug-in does.
    plugin = factory->create_plugin (factory, services.host(), pluginId.c_str());

    if (plugin == nullptr)
        return;

    services.plugin = plugin;

    // CLAP still requires destroy after a failed init. The null pointer then marks the instance as
    // unusable and makes the destructor do nothing.
    if (! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

PluginInstance::~PluginInstance()
{
    if (plugin == nullptr)
        return;

    // A plug-in must be deactivated before it is destroyed.
    stop();
    plugin->destroy (plugin);
}

// Brings the plug-in to the processing state for one sample rate, largest block and channel
// layout. It may be called again, since it stops first: port configurations can be selected only
// while the plug-in is inactive. False means that no configuration fits, or that activation or the
// start was refused.
bool PluginInstance::prepare (double sampleRate, uint32_t maxBlockSize, Layout layout)
{
    stop();

    // A host picks the configuration whose main ports have the width it wants.
    if (const auto* configs = extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG))
    {
        bool chosen = false;

        for (uint32_t i = 0; i < configs->count (plugin) && ! chosen; ++i)
        {
            clap_audio_ports_config config {};

            // Input and output widths must both match. A refused select leaves chosen false, so
            // the search goes on with the next configuration.
            if (configs->get (plugin, i, &config) && config.main_input_channel_count == layout.mainChannels
                && config.main_output_channel_count == layout.mainChannels)
                chosen = configs->select (plugin, config.id);
        }

        if (! chosen)
            return false;
    }
    else if (layout.mainChannels != 2)
    {
        // Without the extension there is nothing to select, and the plug-in is taken to be stereo.
        return false;
    }

    currentLayout = layout;
    const auto channels = static_cast<size_t> (layout.mainChannels);
    // All buffers and pointer arrays get their size here, so process only writes into them and
    // need not allocate. This makes maxBlockSize the upper limit for numSamples.
    inputCopy.assign (channels, std::vector<float> (maxBlockSize));
    sidechainSilence.assign (2, std::vector<float> (maxBlockSize));
    mainInPointers.assign (channels, nullptr);
    mainOutPointers.assign (channels, nullptr);
    sidechainPointers.assign (2, nullptr);
    noEvents.reserve (1);

    if (! plugin->activate (plugin, sampleRate, 1, maxBlockSize))
        return false;

    // Set apart from processing, so that a refused start_processing still leads to deactivate in
    // stop.
    active = true;
    processing = plugin->start_processing (plugin);
    return processing;
}

// Reverses prepare, last step first: CLAP wants processing stopped before deactivation. The flags
// make it harmless to call twice or before prepare.
void PluginInstance::stop()
{
    if (processing)
        plugin->stop_processing (plugin);

    if (active)
        plugin->deactivate (plugin);

    processing = active = false;
}

// Runs one block in place from the caller's view: mainChannels holds the input before and the
// output after. Needs a successful prepare, at least as many main channels as prepared, and
// numSamples samples in each channel. Without a sidechain, events or an output list, it passes
// silence, an empty list and a list that is thrown away.
clap_process_status PluginInstance::process (std::vector<std::vector<float>>& mainChannels,
                                             std::vector<std::vector<float>>* sidechainChannels,
                                             uint32_t numSamples,
                                             const Transport& transport,
                                             const InputEvents* events,
                                             OutputEvents* out)
{
    for (size_t ch = 0; ch < mainInPointers.size(); ++ch)
    {
        // The input is copied so that the plug-in gets separate input and output buffers; it
        // writes straight into the caller's channels and cannot overwrite input it has yet to
        // read.
        std::copy_n (mainChannels[ch].data(), numSamples, inputCopy[ch].data());
        mainInPointers[ch] = inputCopy[ch].data();
        mainOutPointers[ch] = mainChannels[ch].data();
    }

    for (size_t ch = 0; ch < sidechainPointers.size(); ++ch)
        sidechainPointers[ch] = sidechainChannels != nullptr && ch < sidechainChannels->size() ? (*sidechainChannels)[ch].data()
                                                                                               : sidechainSilence[ch].data();

    // The null after the channel pointers is the 64-bit data: this host offers 32-bit samples
    // only.
    inputs[0] = { mainInPointers.data(), nullptr, currentLayout.mainChannels, 0, 0 };
    inputs[1] = { sidechainPointers.data(), nullptr, 2, 0, 0 };
    outputs[0] = { mainOutPointers.data(), nullptr, currentLayout.mainChannels, 0, 0 };

    const auto clapTransport = toClapTransport (transport);
    clap_process call {};
    call.steady_time = steadyTime;
    call.frames_count = numSamples;
    // A null transport tells a CLAP plug-in that the host has none, which differs from a stopped
    // one. clapTransport is a local that outlives the call.
    call.transport = transport.present ? &clapTransport : nullptr;
    call.audio_inputs = inputs;
    call.audio_inputs_count = 2;
    call.audio_outputs = outputs;
    call.audio_outputs_count = 1;
    call.in_events = (events != nullptr ? events : &noEvents)->list();
    call.out_events = (out != nullptr ? out : &discarded)->list();

    // call already holds the start of this block, so the counter can move on to the next: after a
    // block of 512 it is 512 higher.
    steadyTime += numSamples;
    // From here to the return, the thread checks report the audio thread.
    const ProcessingScope audioThread;
    const auto status = plugin->process (plugin, &call);
    // Empties the throw-away list after each block; otherwise it would fill up and outputPush
    // would begin to refuse events.
    discarded.clear();
    return status;
}

void PluginInstance::flush (const InputEvents& events, OutputEvents& out)
{
    // Hosts flush on the audio thread while processing, else on the main thread.
    std::optional<ProcessingScope> audioThread;
    // The scope, once emplaced, lasts until flush returns; left empty, the thread keeps its
    // ordinary role.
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
            // Takes the whole piece at once and reports its full size, so the plug-in never has to
            // repeat a partial write.
            auto& self = *static_cast<ByteStream*> (stream->ctx);
            const auto* first = static_cast<const uint8_t*> (data);
            self.bytes.insert (self.bytes.end(), first, first + size);
            return static_cast<int64_t> (size);
        }

        // Hosts hand the state over in pieces of their own choosing.
        static int64_t read (const clap_istream* stream, void* data, uint64_t size)
        {
            auto& self = *static_cast<ByteStream*> (stream->ctx);
            // At most 1000 bytes per call: a plug-in that asks for 4096 of a 2500-byte state gets
            // 1000, 1000, 500 and then 0, which marks the end. It therefore has to loop until it
            // has everything.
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

    // An empty result stands for both a missing state extension and a failed save; bytes written
    // before the failure are dropped.
    if (state == nullptr || ! state->save (plugin, &out))
        return {};

    return stream.bytes;
}

bool PluginInstance::loadState (const std::vector<uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    // Reads from a copy that starts at position 0, so the caller's bytes stay as they are and can
    // be loaded again.
    ByteStream stream { bytes, 0 };
    const clap_istream in { &stream, ByteStream::read };
    return state != nullptr && state->load (plugin, &in);
}

double PluginInstance::parameterValue (clap_id id) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    // NaN is the answer for an unknown id or a missing extension. It is unequal to any number,
    // itself included, so callers need std::isnan to test for it.
    double value = std::nan ("");

    // Set again because a refused get_value may already have written something into value.
    if (params != nullptr && ! params->get_value (plugin, id, &value))
        value = std::nan ("");

    return value;
}

clap_id PluginInstance::findParameter (const std::string& name) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

    // The null test sits in the loop condition, so a plug-in without parameters goes straight to
    // CLAP_INVALID_ID. With duplicate names the lowest index wins.
    for (uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
    {
        clap_param_info info {};

        if (params->get_info (plugin, i, &info) && name == info.name)
            return info.id;
    }

    return CLAP_INVALID_ID;
}

// Plays the host's main thread for the given time. Each pass answers a requested callback, waits
// for the next timer, a ready descriptor or the end, and then calls the plug-in for what has come
// due. It belongs on the main thread, as timers and descriptors are read without a lock.
void PluginInstance::runMainLoop (std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;
    const auto* timerExtension = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fdExtension = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);

    for (;;)
    {
        // exchange clears the flag before the call, so a request made from within on_main_thread
        // is kept for the next pass.
        if (services.callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);

        auto now = Clock::now();

        // Tested after the callback, so even a duration of 0 answers a request that is already
        // pending.
        if (now >= end)
            return;

        // Waits no longer than the end of the run, or less if a timer is due sooner.
        auto wakeAt = end;

        for (auto& [id, timer] : services.timers)
            wakeAt = std::min (wakeAt, timer.due);

#if defined(_WIN32)
        // Windows hosts hand a plug-in no descriptors: only timers wake this loop.
        std::this_thread::sleep_until (wakeAt);
        (void) fdExtension;
#else
        std::vector<pollfd> polled;

        for (const auto& [fd, flags] : services.fds)
        {
            short events = 0;
            events |= (flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0;
            events |= (flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0;
            polled.push_back ({ fd, events, 0 });
        }

        // Cut to whole milliseconds, so the wait can end early: with 2.7 ms left it waits 2, and
        // the following passes check again until the timer is due.
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds> (wakeAt - now).count();
        // An overdue timer makes the timeout negative, which poll would take as waiting without
        // limit; 0 makes it return at once.
        poll (polled.data(), polled.size(), static_cast<int> (std::max<int64_t> (timeout, 0)));

        for (const auto& p : polled)
        {
            // The last test matters because an on_fd call earlier in this loop may have
            // unregistered this descriptor.
            if (p.revents == 0 || fdExtension == nullptr || services.fds.count (p.fd) == 0)
                continue;

            clap_posix_fd_flags_t flags = 0;
            flags |= (p.revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : 0;
            flags |= (p.revents & POLLOUT) != 0 ? CLAP_POSIX_FD_WRITE : 0;
            // poll reports errors and hang-ups even though they were not asked for; both become
            // the one CLAP error flag.
            flags |= (p.revents & (POLLERR | POLLHUP)) != 0 ? CLAP_POSIX_FD_ERROR : 0;
            fdExtension->on_fd (plugin, p.fd, flags);
        }

#endif

        now = Clock::now();
        // The ids are collected first and called later, because on_timer may register or
        // unregister timers, and that would disturb the loop over the map.
        std::vector<clap_id> due;

        for (auto& [id, timer] : services.timers)
        {
            if (timer.due <= now)
            {
                due.push_back (id);
                // Counted from now and not from the missed due time, so a delay brings one call
                // and no burst: a 30 ms timer due at 100 and served at 145 is next due at 175.
                timer.due = now + std::chrono::milliseconds (timer.periodMs);
            }
        }

        for (const auto id : due)
            if (timerExtension != nullptr && services.timers.count (id) != 0)
                timerExtension->on_timer (plugin, id);
    }
}

} // namespace claphost
