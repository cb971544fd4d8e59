// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ToviDrellAudioProcessor.h"

#include "DuckEnvelope.h"
#include "MixText.h"
#include "SavedState.h"
#include "editor/ToviDrellAudioProcessorEditor.h"

#include <cmath>

//==============================================================================
ToviDrellAudioProcessor::ToviDrellAudioProcessor()
    : AudioProcessor (busesFor (juce::PluginHostType::getPluginLoadedAs())),
      parameters (*this, nullptr, juce::Identifier ("ToviDrellState"), createParameterLayout()),
      mixParameter (static_cast<juce::AudioParameterFloat&> (*parameters.getParameter (ID::mix)))
{
}

ToviDrellAudioProcessor::~ToviDrellAudioProcessor() = default;

// LV2 hosts that take only a plain stereo effect (Mixxx, guitarix, Traverso, GStreamer) refuse a
// second input group, and the plug-in never reads a sidechain's signal: the LV2 plug-in has none.
juce::AudioProcessor::BusesProperties ToviDrellAudioProcessor::busesFor (WrapperType wrapper)
{
    // The last argument says whether a bus starts enabled: the sidechain is offered but off.
    auto buses = BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true);

    if (wrapper != wrapperType_LV2)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

    return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

namespace
{
/** Mix, whose typed text reads only as a number, held to the range. */
class MixParameter final : public juce::AudioParameterFloat
{
public:
    using AudioParameterFloat::AudioParameterFloat;

private:
    // Text that holds no number (or NaN) leaves Mix where it is, so the host
    // never gets a value that is no number or lies outside 0 to 1.
    float getValueForText (const juce::String& text) const override
    {
        // get() is on the 0 to 100 scale, as is the parsed number, so both go through the same
        // conversion: "50%" gives 0.5, and "abc" while Mix is at 30 gives 0.3.
        return convertTo0to1 (MixText::parse (text).value_or (get()));
    }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ToviDrellAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Steps of 0.1 with no skew, starting at 100, which is full depth. The 0 to 100 scale is the
    // one that MixText::parse and depthForMix work on, so the three must change together.
    layout.add (std::make_unique<MixParameter> (juce::ParameterID { ID::mix, 0 },
                                                "Mix",
                                                juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f, false),
                                                100.0f,
                                                juce::AudioParameterFloatAttributes().withLabel ("%")));
    return layout;
}

//==============================================================================
const juce::String ToviDrellAudioProcessor::getName() const { return "ToviDrell"; }
// The effect only scales its input, so silence going in is silence coming out.
double ToviDrellAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ToviDrellAudioProcessor::acceptsMidi() const { return false; }
bool ToviDrellAudioProcessor::producesMidi() const { return false; }
bool ToviDrellAudioProcessor::hasEditor() const { return true; }
int ToviDrellAudioProcessor::getNumPrograms() { return 1; }
int ToviDrellAudioProcessor::getCurrentProgram() { return 0; }
void ToviDrellAudioProcessor::setCurrentProgram (int) {}
const juce::String ToviDrellAudioProcessor::getProgramName (int) { return {}; }
void ToviDrellAudioProcessor::changeProgramName (int, const juce::String&) {}
void ToviDrellAudioProcessor::releaseResources() {}

juce::AudioProcessorEditor* ToviDrellAudioProcessor::createEditor()
{
    return new ToviDrellAudioProcessorEditor (*this);
}

//==============================================================================
void ToviDrellAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A host that announces no usable rate keeps the envelope on the default one
    // rather than driving the phase with an infinite or undefined increment.
    currentSampleRate = DuckEnvelope::usableSampleRate (sampleRate);
    // Phase 1 is the resting state: no dip runs until a beat sets the phase to 0.
    beatPhase = 1.0f;
    beatCrossings.reset();
    // The ramp length depends on the rate, about 220 samples at 44100 Hz, so it is set before the
    // gain is placed at 1 without a ramp.
    gainSmoother.reset (currentSampleRate, DuckEnvelope::smoothingSeconds);
    gainSmoother.setCurrentAndTargetValue (1.0f);
}

bool ToviDrellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    // The gain is applied in place, channel by channel, so mono to stereo and the reverse are
    // refused.
    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    // The LV2 plug-in has a single input bus, so the second may be looked at only after this
    // check.
    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);

        if (sidechain != juce::AudioChannelSet::disabled()
            && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

//==============================================================================
void ToviDrellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    // The buffer can also carry the sidechain's input: stereo with a stereo sidechain makes four
    // channels, of which only the first two are processed.
    const auto processedChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());

    // The parameter's own atomic value: no search by name, no lock.
    const auto depth = DuckEnvelope::depthForMix (mixParameter.get());

    auto tempo = DuckEnvelope::defaultTempo;
    // A negative position stands for "unknown" and fails the test given to beginBlock below.
    auto position = -1.0;
    auto playing = false;

    if (auto* host = getPlayHead())
    {
        if (const auto info = host->getPosition())
        {
            tempo = info->getBpm().orFallback (tempo);
            position = info->getPpqPosition().orFallback (position);
            playing = info->getIsPlaying();
        }
    }

    tempo = DuckEnvelope::usableTempo (tempo);

    // Beats per sample: 120 BPM at 44100 Hz makes a beat of 22050 samples. The beat positions use
    // the double, the envelope's phase the float.
    const auto increment = tempo / (currentSampleRate * 60.0);
    const auto phaseIncrement = static_cast<float> (increment);

    auto largestReduction = 0.0f;
    auto* const* channels = numSamples > 0 ? buffer.getArrayOfWritePointers() : nullptr;

    // Must come before the loop, since reachesNewBeat works from the position and increment stored
    // here. Negative positions, such as a count-in before beat 0, start no dip.
    beatCrossings.beginBlock (playing && position >= 0.0, position, increment);

    for (int i = 0; i < numSamples; ++i)
    {
        if (beatCrossings.reachesNewBeat (i))
            beatPhase = 0.0f;

        // The phase runs on its own once a beat has started it, so a dip finishes even when the
        // transport stops, then waits at 1. The step follows the restart, so a beat's first sample
        // is already one increment in.
        if (beatPhase < 1.0f)
            beatPhase = juce::jmin (beatPhase + phaseIncrement, 1.0f);

        // With Mix at 50 the depth is 0.5^0.7, about 0.62, so the target during the hold is about
        // 0.38.
        const auto target = juce::jlimit (0.0f, 1.0f, 1.0f - duckEnvelopeShape (beatPhase) * depth);
        // The target moves with the envelope, so it is set anew for each sample; the smoother
        // keeps the restart at a beat from making the gain jump.
        gainSmoother.setTargetValue (target);
        const auto gain = juce::jlimit (0.0f, 1.0f, gainSmoother.getNextValue());

        // Taken from the smoothed gain, so the meter shows what was applied rather than the
        // target.
        largestReduction = juce::jmax (largestReduction, 1.0f - gain);

        for (int ch = 0; ch < processedChannels; ++ch)
            channels[ch][i] *= gain;
    }

    // Stores where this block ends; the next beginBlock compares its position with that to tell a
    // rolling transport from a jump.
    beatCrossings.endBlock (numSamples);

    // Channels beyond the outputs hold input that must not be passed on.
    for (int ch = processedChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Published once per block for the editor: the deepest reduction within the block, but the
    // phase at its end.
    displayGainReduction.store (largestReduction);
    displayPhase.store (beatPhase);
}

//==============================================================================
void ToviDrellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const std::unique_ptr<juce::XmlElement> xml (state.createXml());
    copyXmlToBinary (*xml, destData);
}

void ToviDrellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const std::unique_ptr<juce::XmlElement> xml (getXmlFromBinary (data, sizeInBytes));
    // Cleared before any check, so every early return below counts as a refusal.
    stateRestored = false;

    // Data that does not decode to XML, or whose root tag is not the state tree's type, leaves the
    // current state untouched.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    const auto state = juce::ValueTree::fromXml (*xml);

    if (SavedState::isUsable (state))
    {
        // Reached only after all checks have passed, as this replaces the whole parameter state at
        // once.
        parameters.replaceState (state);
        stateRestored = true;
    }
}

bool ToviDrellAudioProcessor::lastStateWasRestored()
{
    return stateRestored;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new ToviDrellAudioProcessor();
}
