// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ToviDrellAudioProcessor.h"

#include "DuckEnvelope.h"
#include "MixText.h"
#include "editor/ToviDrellAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

//==============================================================================
ToviDrellAudioProcessor::ToviDrellAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("ToviDrellState"), createParameterLayout()),
      mixParameter (static_cast<juce::AudioParameterFloat&> (*parameters.getParameter (ID::mix)))
{
}

ToviDrellAudioProcessor::~ToviDrellAudioProcessor() = default;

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
        return convertTo0to1 (MixText::parse (text).value_or (get()));
    }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ToviDrellAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<MixParameter> (juce::ParameterID { ID::mix, 0 },
                                                "Mix",
                                                juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f, false),
                                                100.0f,
                                                juce::AudioParameterFloatAttributes().withLabel ("%")));
    return layout;
}

//==============================================================================
const juce::String ToviDrellAudioProcessor::getName() const { return "ToviDrell"; }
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
    beatPhase = 1.0f;
    beatCrossings.stop();
    gainSmoother.reset (currentSampleRate, DuckEnvelope::smoothingSeconds);
    gainSmoother.setCurrentAndTargetValue (1.0f);
}

bool ToviDrellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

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
    const auto processedChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());

    // The parameter's own atomic value: no search by name, no lock.
    const auto depth = DuckEnvelope::depthForMix (mixParameter.get());

    auto tempo = DuckEnvelope::defaultTempo;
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

    const auto increment = tempo / (currentSampleRate * 60.0);
    const auto phaseIncrement = static_cast<float> (increment);
    const auto tracksBeats = playing && position >= 0.0;

    auto largestReduction = 0.0f;
    auto* const* channels = numSamples > 0 ? buffer.getArrayOfWritePointers() : nullptr;

    if (tracksBeats)
        beatCrossings.beginBlock (position, increment);
    else
        beatCrossings.stop();

    for (int i = 0; i < numSamples; ++i)
    {
        if (tracksBeats && beatCrossings.reachesNewBeat (i))
            beatPhase = 0.0f;

        if (beatPhase < 1.0f)
            beatPhase = juce::jmin (beatPhase + phaseIncrement, 1.0f);

        const auto target = juce::jlimit (0.0f, 1.0f, 1.0f - duckEnvelopeShape (beatPhase) * depth);
        gainSmoother.setTargetValue (target);
        const auto gain = juce::jlimit (0.0f, 1.0f, gainSmoother.getNextValue());

        largestReduction = juce::jmax (largestReduction, 1.0f - gain);

        for (int ch = 0; ch < processedChannels; ++ch)
            channels[ch][i] *= gain;
    }

    if (tracksBeats)
        beatCrossings.endBlock (numSamples);

    for (int ch = processedChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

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

namespace
{
/** XML that repeats an attribute is damaged: the parameters would read the first
        value while the next save writes the last, so Mix would change on its own. */
bool hasDistinctPropertyNames (const juce::ValueTree& tree)
{
    std::vector<juce::Identifier> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i));

    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return false;

    for (const auto& child : tree)
        if (! hasDistinctPropertyNames (child))
            return false;

    return true;
}

/** Plain decimal notation, as the framework writes numbers: an optional sign, digits with
    an optional point, an optional exponent of at most three digits after its leading zeros,
    and nothing else. A longer exponent holds no usable value, and the framework's reader
    overflows its count of it (undefined behaviour; 1e4294967297 would read as 10). */
bool isDecimalNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    auto digits = 0;

    if (*p == '+' || *p == '-')
        ++p;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        ++digits;

    if (*p == '.')
        for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        while (*p == '0')
            ++p;

        auto exponentDigits = 0;

        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            ++exponentDigits;

        if (exponentDigits > 3)
            return false;
    }

    return p.isEmpty();
}

/** A stored value that is not a finite number in plain notation is damaged: the framework
    would hand the host NaN, or a number read from the front of some text, and save it again. */
bool holdsOnlyFiniteValues (const juce::ValueTree& tree)
{
    static const juce::Identifier valueProperty ("value");

    for (const auto& child : tree)
    {
        if (const auto* value = child.getPropertyPointer (valueProperty))
        {
            const auto text = value->toString().trim();

            if (! isDecimalNumber (text) || ! std::isfinite (text.getDoubleValue()))
                return false;
        }

        if (! holdsOnlyFiniteValues (child))
            return false;
    }

    return true;
}
} // namespace

void ToviDrellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const std::unique_ptr<juce::XmlElement> xml (getXmlFromBinary (data, sizeInBytes));
    stateRestored = false;

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    const auto state = juce::ValueTree::fromXml (*xml);

    if (hasDistinctPropertyNames (state) && holdsOnlyFiniteValues (state))
    {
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
    return new ToviDrellAudioProcessor();
}
