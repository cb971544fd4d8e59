// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Host.h"

#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vst3host
{

namespace
{
    Vst::SpeakerArrangement arrangementFor (int channels)
    {
        switch (channels)
        {
            case 0: return Vst::SpeakerArr::kEmpty;
            case 1: return Vst::SpeakerArr::kMono;
            case 2: return Vst::SpeakerArr::kStereo;
            default: return Vst::SpeakerArr::kEmpty;
        }
    }
} // namespace

//==============================================================================
PluginInstance::PluginInstance (const Module& module, Vst::IHostApplication& hostContext)
{
    auto factory = module.createFactory();

    if (factory == nullptr)
        return;

    PClassInfo info {};
    TUID componentId {}, controllerId {};
    bool haveComponent = false, haveController = false;

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        if (factory->getClassInfo (i, &info) != kResultOk)
            continue;

        if (std::strcmp (info.category, kVstAudioEffectClass) == 0 && ! haveComponent)
        {
            std::memcpy (componentId, info.cid, sizeof (TUID));
            haveComponent = true;
        }
        else if (std::strcmp (info.category, kVstComponentControllerClass) == 0 && ! haveController)
        {
            std::memcpy (controllerId, info.cid, sizeof (TUID));
            haveController = true;
        }
    }

    if (! haveComponent)
        return;

    Vst::IComponent* rawComponent = nullptr;

    if (factory->createInstance (componentId, Vst::IComponent::iid, reinterpret_cast<void**> (&rawComponent)) != kResultOk)
        return;

    component = owned (rawComponent);

    if (component->initialize (&hostContext) != kResultOk)
    {
        component = nullptr;
        return;
    }

    processor = queryInterface<Vst::IAudioProcessor> (component.get());

    // A host asks the component which controller belongs to it.
    TUID namedController {};

    if (component->getControllerClassId (namedController) == kResultOk)
        std::memcpy (controllerId, namedController, sizeof (TUID));

    Vst::IEditController* rawController = nullptr;

    if (factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&rawController)) != kResultOk)
        return;

    controller = owned (rawController);
    controller->initialize (&hostContext);

    handler = owned (new ComponentHandler());
    controller->setComponentHandler (handler.get());

    componentConnection = queryInterface<Vst::IConnectionPoint> (component.get());
    controllerConnection = queryInterface<Vst::IConnectionPoint> (controller.get());

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection.get());
        controllerConnection->connect (componentConnection.get());
    }

    // The controller learns the component's current state, as at load time.
    MemoryStream state;

    if (component->getState (&state) == kResultOk)
    {
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&state);
    }
}

PluginInstance::~PluginInstance()
{
    stop();

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection.get());
        controllerConnection->disconnect (componentConnection.get());
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    // Some hosts tear the audio side down first, the edit side after it.
    if (releasesComponentFirst && component != nullptr)
    {
        component->terminate();
        processor = nullptr;
        component = nullptr;
    }

    if (controller != nullptr)
    {
        controller->setComponentHandler (nullptr);
        controller->terminate();
    }

    if (component != nullptr)
        component->terminate();

    controller = nullptr;
    processor = nullptr;
    component = nullptr;
    handler = nullptr;
}

bool PluginInstance::prepare (double sampleRate, int maxBlockSize, Layout layout)
{
    if (! isValid())
        return false;

    stop();

    Vst::SpeakerArrangement inputs[] { arrangementFor (layout.mainChannels), arrangementFor (layout.sidechainChannels) };
    Vst::SpeakerArrangement outputs[] { arrangementFor (layout.mainChannels) };

    if (processor->setBusArrangements (inputs, 2, outputs, 1) != kResultTrue)
        return false;

    // Hosts switch on the buses they feed; the sidechain only when routed.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kInput, 1, layout.sidechainActive);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };

    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    component->setActive (true);
    processor->setProcessing (true);

    outputBuffers.assign (static_cast<size_t> (layout.mainChannels), std::vector<float> (static_cast<size_t> (std::max (maxBlockSize, 0))));
    currentLayout = layout;
    currentSampleRate = sampleRate;
    samplesProcessed = 0;
    active = true;
    return true;
}

void PluginInstance::stop()
{
    if (! active)
        return;

    processor->setProcessing (false);
    component->setActive (false);
    active = false;
}

Vst::ProcessContext PluginInstance::contextFor (const Transport& transport) const
{
    Vst::ProcessContext context {};
    context.sampleRate = currentSampleRate;
    context.projectTimeSamples = samplesProcessed;
    context.tempo = transport.tempo;
    context.projectTimeMusic = transport.quarterNotes;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    const auto flagIf = [] (bool condition, uint32 flag)
    { return condition ? flag : 0u; };
    context.state = Vst::ProcessContext::kTimeSigValid
                    | flagIf (transport.playing, Vst::ProcessContext::kPlaying)
                    | flagIf (transport.hasTempo, Vst::ProcessContext::kTempoValid)
                    | flagIf (transport.hasPosition, Vst::ProcessContext::kProjectTimeMusicValid);
    return context;
}

tresult PluginInstance::process (std::vector<std::vector<float>>& mainChannels,
                                 std::vector<std::vector<float>>* sidechainChannels,
                                 int numSamples,
                                 const Transport& transport,
                                 ParameterChanges* changes,
                                 const BufferUse& use)
{
    const auto context = contextFor (transport);
    return processWithContext (mainChannels, sidechainChannels, numSamples, transport.present ? &context : nullptr, changes, use);
}

tresult PluginInstance::processWithContext (std::vector<std::vector<float>>& mainChannels,
                                            std::vector<std::vector<float>>* sidechainChannels,
                                            int numSamples,
                                            const Vst::ProcessContext* context,
                                            ParameterChanges* changes,
                                            const BufferUse& use)
{
    // Pointer tables live on the stack so that the host itself allocates nothing per block.
    float* mainPointers[8] {};
    float* sidePointers[8] {};
    float* outputPointers[8] {};

    for (size_t c = 0; c < mainChannels.size() && c < 8; ++c)
        mainPointers[c] = mainChannels[c].data();

    // A block longer than the announced maximum (which a plug-in should refuse) still gets output
    // buffers that hold it, so that a plug-in clearing them writes within them.
    for (auto& buffer : outputBuffers)
        if (! use.inPlace && buffer.size() < static_cast<size_t> (std::max (numSamples, 0)))
            buffer.resize (static_cast<size_t> (numSamples));

    for (size_t c = 0; c < outputBuffers.size() && c < 8; ++c)
        outputPointers[c] = use.inPlace ? mainPointers[c] : outputBuffers[c].data();

    if (sidechainChannels != nullptr)
        for (size_t c = 0; c < sidechainChannels->size() && c < 8; ++c)
            sidePointers[c] = (*sidechainChannels)[c].data();

    Vst::AudioBusBuffers inputs[2] {};
    inputs[0].numChannels = currentLayout.mainChannels;
    inputs[0].channelBuffers32 = mainPointers;
    inputs[0].silenceFlags = use.inputSilentMask;
    inputs[1].numChannels = use.sidechainBuffers ? currentLayout.sidechainChannels : 0;
    inputs[1].channelBuffers32 = use.sidechainBuffers ? sidePointers : nullptr;

    Vst::AudioBusBuffers outputs[1] {};
    outputs[0].numChannels = currentLayout.mainChannels;
    outputs[0].channelBuffers32 = outputPointers;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = outputs;
    data.inputParameterChanges = changes;
    data.processContext = const_cast<Vst::ProcessContext*> (context);

    const auto result = processor->process (data);
    samplesProcessed += numSamples;

    if (! use.inPlace)
        for (size_t c = 0; c < mainChannels.size() && c < outputBuffers.size(); ++c)
            std::copy_n (outputBuffers[c].begin(), std::clamp (numSamples, 0, static_cast<int> (outputBuffers[c].size())), mainChannels[c].begin());

    return result;
}

std::vector<uint8_t> PluginInstance::saveComponentState()
{
    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return {};

    const auto* data = reinterpret_cast<const uint8_t*> (stream.getData());
    return { data, data + stream.getSize() };
}

tresult PluginInstance::restoreComponentState (const std::vector<uint8_t>& bytes)
{
    // The SDK's stream over memory it does not own reads the bytes in place and never writes.
    auto* data = const_cast<uint8_t*> (bytes.data());
    MemoryStream forComponent (data, static_cast<TSize> (bytes.size()));
    const auto result = component->setState (&forComponent);

    // As hosts do: the controller follows the component's state.
    MemoryStream forController (data, static_cast<TSize> (bytes.size()));
    controller->setComponentState (&forController);
    return result;
}

Vst::ParamID PluginInstance::findParameter (const std::string& title)
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (controller->getParameterInfo (i, info) == kResultOk && toUtf8 (info.title) == title)
            return info.id;
    }

    return Vst::kNoParamId;
}

//==============================================================================
std::unique_ptr<PluginInstance> LoadedModule::createInstance()
{
    if (module == nullptr)
        return nullptr;

    auto plugin = std::make_unique<PluginInstance> (*module, host);
    return plugin->isValid() ? std::move (plugin) : nullptr;
}

} // namespace vst3host
