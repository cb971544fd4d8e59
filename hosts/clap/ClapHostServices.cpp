// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapHost.h"

#include <algorithm>
#include <string_view>

namespace claphost
{
namespace
{
    // The thread inside a process call is the audio thread, whichever thread the caller uses.
    thread_local bool insideProcessCall = false;
} // namespace

// Gives a plug-in the host's side of the conversation: a clap_host whose callbacks find their
// HostServices through host_data, and a per-thread flag telling whether the current thread is
// inside an audio call. The constructor fills in the clap_host, and getExtension then hands out
// static tables of callbacks by name. Callbacks record what was asked, such as timers, descriptors
// and a requested main-thread call, in the HostServices, where PluginInstance::runMainLoop picks
// these up. Calls checked for the main thread are counted when misplaced but still carried out.
AudioThreadScope::AudioThreadScope() { insideProcessCall = true; }
AudioThreadScope::~AudioThreadScope() { insideProcessCall = false; }

// Both conditions are needed: a test may process on the very thread that made the instance, and
// while it is inside that call the thread must answer as the audio thread, not the main one.
bool HostServices::isMainThread() const { return std::this_thread::get_id() == mainThread && ! insideProcessCall; }
bool HostServices::isAudioThread() { return insideProcessCall; }

//==============================================================================
struct HostCallbacks
{
    // The static callbacks have no object of their own; host_data, set in the HostServices
    // constructor, leads back to the instance that was called.
    static HostServices& of (const clap_host* host) { return *static_cast<HostServices*> (host->host_data); }

    // Counts a call from the wrong thread in misplacedCalls and lets it go on, so a caller can
    // read the total afterwards. The counter is atomic because such calls may come from several
    // threads at once.
    static void onMainThreadOnly (const clap_host* host)
    {
        if (! of (host).isMainThread())
            ++of (host).misplacedCalls;
    }

    // clap_host
    static void requestRestart (const clap_host*) {}
    static void requestProcess (const clap_host*) {}
    // Only raises an atomic flag, so the plug-in may ask from another thread; on_main_thread
    // itself runs later, from runMainLoop. Several requests before that collapse into one call.
    static void requestCallback (const clap_host* host) { of (host).callbackRequested = true; }

    // thread-check
    static bool isMainThread (const clap_host* host) { return of (host).isMainThread(); }
    static bool isAudioThread (const clap_host*) { return HostServices::isAudioThread(); }

    // log: the tests check what a host sees, not what the plug-in writes about itself
    static void log (const clap_host*, clap_log_severity, const char*) {}

    // params
    static void paramsRescan (const clap_host* host, clap_param_rescan_flags) { onMainThreadOnly (host); }
    static void paramsClear (const clap_host* host, clap_id, clap_param_clear_flags) { onMainThreadOnly (host); }
    static void paramsRequestFlush (const clap_host* host) { of (host).flushRequested = true; }

    // state
    static void markDirty (const clap_host* host) { onMainThreadOnly (host); }

    // latency, tail, audio ports
    static void latencyChanged (const clap_host* host) { onMainThreadOnly (host); }
    // Not checked for the main thread, since CLAP has the plug-in make this call on the audio
    // thread.
    static void tailChanged (const clap_host*) {}
    static bool audioPortsIsRescanFlagSupported (const clap_host*, uint32_t) { return true; }
    static void audioPortsRescan (const clap_host* host, uint32_t) { onMainThreadOnly (host); }

    // gui
    static void guiResizeHintsChanged (const clap_host* host) { onMainThreadOnly (host); }
    static bool guiRequestResize (const clap_host* host, uint32_t, uint32_t)
    {
        onMainThreadOnly (host);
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
        // IDs count up from 1 and are not reused after unregisterTimer, so an ID that runMainLoop
        // has already collected can't come to mean a newer timer.
        const auto id = services.nextTimerId++;
        // The stored period is at least 1 ms, because runMainLoop re-arms a timer by adding it to
        // the current time; with 0 the timer would be due again at once and the loop would never
        // wait. A request for 0 is first due immediately, then every 1 ms or so.
        services.timers[id] = { std::max<uint32_t> (periodMs, 1), std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs) };
        *timerId = id;
        return true;
    }
    static bool unregisterTimer (const clap_host* host, clap_id timerId)
    {
        onMainThreadOnly (host);
        return of (host).timers.erase (timerId) == 1;
    }

    // posix fd support
    static bool registerFd (const clap_host* host, int fd, clap_posix_fd_flags_t flags)
    {
        onMainThreadOnly (host);
        // Registering a descriptor again replaces its flags. The map only notes the number; the
        // plug-in keeps ownership and the host doesn't close it.
        of (host).fds[fd] = flags;
        return true;
    }
    static bool modifyFd (const clap_host* host, int fd, clap_posix_fd_flags_t flags)
    {
        onMainThreadOnly (host);
        auto& fds = of (host).fds;
        const auto it = fds.find (fd);

        // An unknown descriptor is refused rather than added, unlike in registerFd.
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

    static const void* getExtension (const clap_host* host, const char* id)
    {
        // The tables are filled by position, so the functions must stay in the order of CLAP's
        // struct fields. Being static, they are shared by all instances and stay valid after this
        // call returns.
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
        // A string_view can't be built from a null pointer, hence the check on the ID first.
        const std::string_view name (id != nullptr ? id : "");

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
        // With the option off, the lookup falls through to null, and the plug-in sees a host that
        // lacks this service.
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
    // The plug-in keeps reaching this object through the pointer, so it must stay at one address
    // for as long as the plug-in lives. The atomic members already rule out copying and moving.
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

} // namespace claphost
