// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapApi.h"
#include "ClapPlayHead.h"
#include "HostParameterChanges.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// Puts one processor behind the C struct a CLAP host calls. The host holds the address of
// clapPlugin, and of() leads from there back to the object through plugin_data. Parameter changes
// travel both ways: the host's arrive as event lists in process() and flush(), while the
// processor's own come in through the private listener callbacks and wait in each Parameter's
// queue for an output list. By CLAP's rules init() comes first, activate() before
// startProcessing(), and process() only between startProcessing() and stopProcessing().
class ClapEditor;
class ClapMessageLoop;

/** One plug-in instance as a CLAP host holds it: the processor, and the host's calls turned
    into the framework's. The host's calls arrive through the C tables in ClapExtensions.cpp.
*/
class ClapInstance final : private juce::AudioProcessorListener
{
public:
    ClapInstance (const clap_host* host, const clap_plugin_descriptor* descriptor);
    // Has to be defined where ClapEditor and ClapMessageLoop are complete types, since the
    // unique_ptr members cannot delete a class that is only declared here.
    ~ClapInstance() override;

    // Points into this object, so it is valid only as long as the instance lives.
    const clap_plugin* plugin() const noexcept { return &clapPlugin; }
    // The cast from void* checks and adjusts nothing: plugin_data must hold exactly a
    // ClapInstance*, not a pointer to a base class.
    static ClapInstance& of (const clap_plugin* plugin) noexcept { return *static_cast<ClapInstance*> (plugin->plugin_data); }

    //==============================================================================
    bool init();
    // Under CLAP, the rate and the frame range hold for each process call until deactivate().
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    // An exception must not unwind into the host's C code; noexcept ends the program instead.
    clap_process_status process (const clap_process& call) noexcept;
    void onMainThread();

    //==============================================================================
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const;
    uint32_t portConfigCount() const;
    bool portConfig (uint32_t index, clap_audio_ports_config& config) const;
    // CLAP lets the host choose a configuration only while the plug-in is deactivated.
    bool selectPortConfig (clap_id id);

    uint32_t latency() const;
    uint32_t tail() const;

    //==============================================================================
    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool parameterText (clap_id id, double value, char* text, uint32_t size) const;
    bool parameterFromText (clap_id id, const char* text, double& value) const;
    // CLAP calls this on the audio thread while active and on the main thread otherwise, but never
    // during process(), so the queues in Parameter have one taker at a time.
    void flush (const clap_input_events* in, const clap_output_events* out) noexcept;

    //==============================================================================
    bool saveState (const clap_ostream& stream);
    bool loadState (const clap_istream& stream);

    //==============================================================================
    bool guiCreate();
    void guiDestroy();
    bool guiSetScale (double scale);
    bool guiSize (uint32_t& width, uint32_t& height);
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window& window);
    bool guiShow (bool visible);
    void onFd (int fd);

    /** The windowing system an editor embeds in on this platform. */
    static const char* windowApi() noexcept;

private:
    //==============================================================================
    struct Parameter
    {
        // Not owned: the processor owns its parameters, and must outlive this entry.
        juce::AudioProcessorParameter* parameter;
        clap_id id;
        // Its atomics make a Parameter neither copyable nor movable, which is why the vector below
        // holds unique_ptrs.
        HostParameterChanges toHost;
    };

    struct PortConfig
    {
        // Not owned: the text has to outlive the configuration.
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
    };

    // A cookie is a pointer the host may hand back with an event to save a lookup. It may be null,
    // so the id alone has to be enough.
    const Parameter* findParameter (clap_id id, const void* cookie = nullptr) const noexcept;
    void applyEvents (const clap_input_events* in) noexcept;
    void sendChangesToHost (const clap_output_events* out) noexcept;
    void applyHostValue (const Parameter& parameter, double value) noexcept;
    void requestFlush();

    // JUCE calls this on whichever thread changes the parameter, the audio thread included, with a
    // normalised value from 0 to 1.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    //==============================================================================
    // Declared so that each goes before what it uses: the framework first and last.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<ClapMessageLoop> messageLoop;

    const clap_host* host;
    // Null until set: CLAP allows asking the host for extensions only from init() on, and a host
    // may lack either one.
    const clap_host_params* hostParams = nullptr;
    const clap_host_posix_fd_support* hostFds = nullptr;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<std::unique_ptr<Parameter>> parameters;
    std::vector<PortConfig> portConfigs;
    ClapPlayHead playHead;
    juce::MidiBuffer noMidi;

    // Declared after the processor, so it is destroyed before it.
    std::unique_ptr<ClapEditor> editor;

    double sampleRate = 44100.0;
    uint32_t maximumFrames = 0;
    bool active = false;

    // The thread inside a process call or applying a host's value: the changes it makes are not
    // reported back to the host, and it never calls the host's main-thread services.
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr }, threadApplyingHostValue { nullptr };

    // Starts with each function pointer null. The host keeps this struct's address, so the
    // instance must stay where it was built.
    clap_plugin clapPlugin {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapInstance)
};
