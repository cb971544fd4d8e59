// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP's C tables: each entry hands the host's call to its instance.
#include "ClapExtensions.h"

#include "ClapInstance.h"

#include <cstring>

namespace
{
// The tables below are shared by all instances, so the plug-in pointer a host passes is what
// selects the object. It must be one that createClapInstance returned and destroy has not yet
// deleted.
ClapInstance& instance (const clap_plugin* plugin) { return ClapInstance::of (plugin); }

//==============================================================================
const clap_plugin_audio_ports audioPorts {
    [] (const clap_plugin* p, bool isInput) { return instance (p).audioPortCount (isInput); },
    [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
    { return info != nullptr && instance (p).audioPortInfo (index, isInput, *info); },
};

// The last entry takes a configuration's ID, not its index. The two agree because portConfig()
// gives out the index as the ID.
const clap_plugin_audio_ports_config audioPortsConfig {
    [] (const clap_plugin* p) { return instance (p).portConfigCount(); },
    [] (const clap_plugin* p, uint32_t index, clap_audio_ports_config* config)
    { return config != nullptr && instance (p).portConfig (index, *config); },
    [] (const clap_plugin* p, clap_id id) { return instance (p).selectPortConfig (id); },
};

const clap_plugin_latency latency { [] (const clap_plugin* p) { return instance (p).latency(); } };
const clap_plugin_tail tail { [] (const clap_plugin* p) { return instance (p).tail(); } };

// Entries are matched to the C struct by position, so their order must stay: count, info, value,
// value to text, text to value, flush. The methods take references, so null result pointers are
// refused here, before one is formed; text pointers pass through and are checked in the instance.
const clap_plugin_params params {
    [] (const clap_plugin* p) { return instance (p).parameterCount(); },
    [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
    { return info != nullptr && instance (p).parameterInfo (index, *info); },
    [] (const clap_plugin* p, clap_id id, double* value)
    { return value != nullptr && instance (p).parameterValue (id, *value); },
    [] (const clap_plugin* p, clap_id id, double value, char* text, uint32_t size)
    { return instance (p).parameterText (id, value, text, size); },
    [] (const clap_plugin* p, clap_id id, const char* text, double* value)
    { return value != nullptr && instance (p).parameterFromText (id, text, *value); },
    [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
    { instance (p).flush (in, out); },
};

// The stream pointer is checked here, its write or read function in the instance. A false result
// tells the host that saving or loading failed.
const clap_plugin_state state {
    [] (const clap_plugin* p, const clap_ostream* stream) { return stream != nullptr && instance (p).saveState (*stream); },
    [] (const clap_plugin* p, const clap_istream* stream) { return stream != nullptr && instance (p).loadState (*stream); },
};

// Accepts just the platform's own window type, embedded in a host's window. On Linux "x11" with
// floating false passes, while "x11" with floating true does not. The null test comes first
// because strcmp may not be given null.
bool isOurApi (const char* api, bool floating)
{
    return api != nullptr && ! floating && std::strcmp (api, ClapInstance::windowApi()) == 0;
}

// Also matched by position. Creating and setting a parent go through isOurApi() first, so the
// instance never sees a foreign window type and guiSetParent() can read the platform's member of
// the window union. A clap_window has no floating flag, hence the fixed false there.
const clap_plugin_gui gui {
    [] (const clap_plugin*, const char* api, bool floating) { return isOurApi (api, floating); },
    [] (const clap_plugin*, const char** api, bool* floating)
    {
        // Both results are written or neither is.
        if (api == nullptr || floating == nullptr)
            return false;

        *api = ClapInstance::windowApi();
        *floating = false;
        return true;
    },
    [] (const clap_plugin* p, const char* api, bool floating) { return isOurApi (api, floating) && instance (p).guiCreate(); },
    [] (const clap_plugin* p) { instance (p).guiDestroy(); },
    [] (const clap_plugin* p, double scale) { return instance (p).guiSetScale (scale); },
    [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
    { return width != nullptr && height != nullptr && instance (p).guiSize (*width, *height); },
    // The editor keeps one size.
    [] (const clap_plugin*) { return false; },
    [] (const clap_plugin*, clap_gui_resize_hints*) { return false; },
    [] (const clap_plugin*, uint32_t*, uint32_t*) { return false; },
    [] (const clap_plugin* p, uint32_t width, uint32_t height) { return instance (p).guiSetSize (width, height); },
    [] (const clap_plugin* p, const clap_window* window)
    { return window != nullptr && isOurApi (window->api, false) && instance (p).guiSetParent (*window); },
    [] (const clap_plugin*, const clap_window*) { return false; },
    [] (const clap_plugin*, const char*) {},
    [] (const clap_plugin* p) { return instance (p).guiShow (true); },
    [] (const clap_plugin* p) { return instance (p).guiShow (false); },
};

// The flags are dropped: the instance's message loop learns which descriptor is ready, not whether
// it was for reading, writing or an error.
const clap_plugin_posix_fd_support fdSupport {
    [] (const clap_plugin* p, int fd, clap_posix_fd_flags_t) { instance (p).onFd (fd); },
};

//==============================================================================
bool init (const clap_plugin* p) { return instance (p).init(); }
// Pairs with the new in createClapInstance. The clap_plugin lies inside the instance, so the
// host's pointer is dead once this returns.
void destroy (const clap_plugin* p) { delete &instance (p); }

bool activate (const clap_plugin* p, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    return instance (p).activate (sampleRate, minFrames, maxFrames);
}

void deactivate (const clap_plugin* p) { instance (p).deactivate(); }
bool startProcessing (const clap_plugin* p) { return instance (p).startProcessing(); }
void stopProcessing (const clap_plugin* p) { instance (p).stopProcessing(); }
void reset (const clap_plugin* p) { instance (p).reset(); }

// A null call is answered here, without touching the instance, since process() takes a reference.
clap_process_status process (const clap_plugin* p, const clap_process* call)
{
    return call != nullptr ? instance (p).process (*call) : CLAP_PROCESS_ERROR;
}

// The answer does not depend on the instance. The tables are constants at namespace scope, so a
// host may keep the pointer after this call.
const void* extension (const clap_plugin*, const char* id)
{
    if (id == nullptr)
        return nullptr;

    // The table's type is lost in the void pointer and the host casts it back by the ID alone. A
    // wrong pairing here would still compile, and the host would then call through the wrong
    // struct.
    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
       #if JUCE_LINUX || JUCE_BSD
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
       #endif
    };

    // Compares the text, not the pointer, as the host has its own copy of the ID. "clap.tail"
    // yields the tail table; an ID not listed, such as "clap.log", falls through to null, which
    // means unsupported.
    for (const auto& [name, table] : extensions)
        if (std::strcmp (id, name) == 0)
            return table;

    return nullptr;
}

void onMainThread (const clap_plugin* p) { instance (p).onMainThread(); }
} // namespace

const clap_plugin* createClapInstance (const clap_host* host, const clap_plugin_descriptor* descriptor)
{
    // Creation succeeds even if the instance got no processor; init() reports that to the host by
    // returning false.
    auto* created = new ClapInstance (host, descriptor);
    // The const is cast away just to fill in the table, which is a member of the new, non-const
    // instance. Its constructor has already set the descriptor and plugin_data; the function
    // pointers follow here, before the host sees the plug-in.
    auto& plugin = const_cast<clap_plugin&> (*created->plugin());
    plugin.init = init;
    plugin.destroy = destroy;
    plugin.activate = activate;
    plugin.deactivate = deactivate;
    plugin.start_processing = startProcessing;
    plugin.stop_processing = stopProcessing;
    plugin.reset = reset;
    plugin.process = process;
    plugin.get_extension = extension;
    plugin.on_main_thread = onMainThread;
    return &plugin;
}
