// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A small VST3 host: loads a module the way a DAW does, creates the component
// and controller, connects them, and drives processing and state. It knows no
// particular plug-in: callers pass the module's path.

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"

#include "Buses.h"
#include "Transport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst3host
{
using namespace Steinberg;

//==============================================================================
/** A loaded module: the VST3 SDK's own loader opens, enters and leaves it, through ModuleEntry
    and ModuleExit on Linux, InitDll and ExitDll on Windows, bundleEntry and bundleExit on macOS.
    The path may name the bundle or the binary inside it.
*/
class Module
{
public:
    static std::unique_ptr<Module> load (const std::string& path, std::string& error);

    /** A new factory object from the exported GetPluginFactory. */
    IPtr<IPluginFactory> createFactory() const;

    bool exports (const char* symbolName) const;

private:
    Module() = default;
    void* findSymbol (const char* name) const;

    VST3::Hosting::Module::Ptr module;
};

std::string uidToText (const TUID uid);

/** The SDK's UTF-16 text as UTF-8. */
std::string toUtf8 (const Vst::TChar* text);

/** The object's interface of the given kind, with its own reference; null if it has none. */
template <typename Interface>
IPtr<Interface> queryInterface (FUnknown* object)
{
    Interface* result = nullptr;

    if (object != nullptr && object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) == kResultOk && result != nullptr)
        return owned (result);

    return nullptr;
}

//==============================================================================
/** Parameter changes for one block, points at sample offsets. The framework's copy of the VST3
    SDK has no host-side list of its own. Cleared, it keeps its queues for the next block. */
class ParameterChanges final : public U::Implements<U::Directly<Vst::IParameterChanges>>
{
public:
    void add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue normalised);
    void clear();

    /** Room for this many parameters of this many points each, so that no block allocates. */
    void reserve (size_t parameters, size_t pointsEach);

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (used); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

private:
    class Queue;
    std::vector<IPtr<Vst::IParamValueQueue>> queues;
    size_t used = 0;
};

//==============================================================================
/** Records what the controller tells the host about edits. */
class ComponentHandler final : public U::Implements<U::Directly<Vst::IComponentHandler>>
{
public:
    struct Edit
    {
        char kind; // 'b'egin, 'p'erform, 'e'nd
        Vst::ParamID id;
        Vst::ParamValue value;
    };

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override;
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit (Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;

    std::vector<Edit> edits;
};

//==============================================================================
using anyhost::BufferUse;
using anyhost::Layout;
using anyhost::Transport;

//==============================================================================
/** One plug-in instance as a DAW holds it: component, processor, controller. */
class PluginInstance
{
public:
    PluginInstance (const Module& module, Vst::IHostApplication& hostContext);
    ~PluginInstance();

    bool isValid() const { return component != nullptr && processor != nullptr && controller != nullptr; }

    /** Bus arrangements, activation, setupProcessing, setActive and setProcessing. */
    bool prepare (double sampleRate, int maxBlockSize, Layout layout = {});
    void stop();

    /** One process call: the output replaces the main channels. */
    tresult process (std::vector<std::vector<float>>& mainChannels,
                     std::vector<std::vector<float>>* sidechainChannels,
                     int numSamples,
                     const Transport& transport,
                     ParameterChanges* changes = nullptr,
                     const BufferUse& use = BufferUse::inPlaceBuffers());

    /** One process call with a context the caller fills in field by field; null sends none. */
    tresult processWithContext (std::vector<std::vector<float>>& mainChannels,
                                std::vector<std::vector<float>>* sidechainChannels,
                                int numSamples,
                                const Vst::ProcessContext* context,
                                ParameterChanges* changes = nullptr,
                                const BufferUse& use = BufferUse::inPlaceBuffers());

    std::vector<uint8_t> saveComponentState();
    tresult restoreComponentState (const std::vector<uint8_t>& bytes);

    Vst::ParamID findParameter (const std::string& title);

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<ComponentHandler> handler;

    /** Hosts differ in the order they end the two objects in: by default the controller first,
        else the component (terminated and released) before the controller is terminated. */
    bool releasesComponentFirst = false;

private:
    /** The context a host sends for a transport at the current point of the timeline. */
    Vst::ProcessContext contextFor (const Transport& transport) const;

    IPtr<Vst::IConnectionPoint> componentConnection, controllerConnection;
    std::vector<std::vector<float>> outputBuffers; // for a host that does not process in place
    Layout currentLayout;
    double currentSampleRate = 44100.0;
    int64 samplesProcessed = 0;
    bool active = false;
};

//==============================================================================
/** A module and the host context its instances are given, as a DAW keeps them. */
class LoadedModule
{
public:
    /** Loads the module; on failure, module is null and error says why. */
    explicit LoadedModule (const std::string& modulePath) : module (Module::load (modulePath, error)) {}

    /** A new instance with its component and controller connected; null if that fails. */
    std::unique_ptr<PluginInstance> createInstance();

    std::string error;

    // The SDK's host context counts no references: it lives here, and outlives the module.
    Vst::HostApplication host;
    std::unique_ptr<Module> module;

    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;
};

} // namespace vst3host
