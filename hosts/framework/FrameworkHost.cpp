// SPDX-License-Identifier: AGPL-3.0-or-later
// A host on the framework's own plug-in hosting (its format manager with the VST3 and LV2
// formats), as hosts and validators built on JUCE load plug-ins. It knows no particular
// plug-in: it scans the file or bundle it is given, instantiates what it finds with the buses
// asked for, and plays a session of constant one at 120 BPM from beat 0, its transport given
// through the hosting's play head, so that each output sample is the gain the plug-in applied.
// It writes those gains (the first output channel, 32-bit floats) to a file; on the way it can
// set a parameter, round-trip the state, and open and close the editor while the audio runs.
//
//   tovidrell-framework-host --format VST3|LV2 --plugin PATH --gains OUT
//       [--rate HZ] [--block N] [--seconds S] [--sidechain on|off]
//       [--parameter NAME --value V --at-block K] [--state-at-block K] [--editor]
//
// --state-at-block K saves the state before block K, sets the parameter to 1 - V for block K,
// restores the saved state before block K + 1, and prints the parameter's value a block later.
// Prints what it did; exits with 1 on failure.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
using namespace juce;

struct Options
{
    String format, plugin, gainsFile, parameterName;
    double sampleRate = 48000.0, seconds = 2.0;
    int blockSize = 512, parameterBlock = -1, stateBlock = -1;
    float parameterValue = 0.0f;
    bool sidechain = false, editor = false;
};

bool parse (const StringArray& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&]
        { return i + 1 < args.size() ? args[++i] : String(); };

        if (arg == "--format")
            o.format = next();
        else if (arg == "--plugin")
            o.plugin = next();
        else if (arg == "--gains")
            o.gainsFile = next();
        else if (arg == "--rate")
            o.sampleRate = next().getDoubleValue();
        else if (arg == "--block")
            o.blockSize = next().getIntValue();
        else if (arg == "--seconds")
            o.seconds = next().getDoubleValue();
        else if (arg == "--sidechain")
            o.sidechain = next() == "on";
        else if (arg == "--parameter")
            o.parameterName = next();
        else if (arg == "--value")
            o.parameterValue = next().getFloatValue();
        else if (arg == "--at-block")
            o.parameterBlock = next().getIntValue();
        else if (arg == "--state-at-block")
            o.stateBlock = next().getIntValue();
        else if (arg == "--editor")
            o.editor = true;
        else
            return false;
    }

    return o.format.isNotEmpty() && o.plugin.isNotEmpty() && o.gainsFile.isNotEmpty() && o.blockSize > 0 && o.sampleRate > 0.0;
}

/** The host's transport: playing at 120 BPM from beat 0, moved on by each block. */
class TransportPlayHead final : public AudioPlayHead
{
public:
    explicit TransportPlayHead (double rate) : sampleRate (rate) {}

    Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setPpqPosition (quarterNotes);
        info.setPpqPositionOfLastBarStart (std::floor (quarterNotes / 4.0) * 4.0);
        info.setBarCount ((int64) std::floor (quarterNotes / 4.0));
        return info;
    }

    void advance (int numSamples)
    {
        samples += numSamples;
        quarterNotes += numSamples * tempo / (60.0 * sampleRate);
    }

private:
    const double sampleRate, tempo = 120.0;
    int64 samples = 0;
    double quarterNotes = 0.0;
};

AudioProcessorParameter* findParameter (AudioProcessor& processor, const String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (64) == name)
            return p;

    return nullptr;
}

int fail (const String& message)
{
    std::fprintf (stderr, "%s\n", message.toRawUTF8());
    return 1;
}

int run (const Options& o)
{
    AudioPluginFormatManager formats;
    addDefaultFormatsToManager (formats);

    AudioPluginFormat* format = nullptr;

    for (auto* f : formats.getFormats())
        if (f->getName() == o.format)
            format = f;

    if (format == nullptr)
        return fail ("no format " + o.format);

    // Scanning, as a host's plug-in list does it.
    OwnedArray<PluginDescription> found;
    format->findAllTypesForFile (found, o.plugin);

    if (found.size() != 1)
        return fail ("found " + String (found.size()) + " plug-ins in " + o.plugin);

    const auto& description = *found[0];
    std::printf ("found: %s by %s, %s, %s, %d in, %d out\n", description.name.toRawUTF8(), description.manufacturerName.toRawUTF8(),
                 description.category.toRawUTF8(), description.isInstrument ? "instrument" : "effect", description.numInputChannels,
                 description.numOutputChannels);

    String error;
    auto instance = formats.createPluginInstance (description, o.sampleRate, o.blockSize, error);

    if (instance == nullptr)
        return fail ("not instantiated: " + error);

    // Stereo in and out; the sidechain on or off, as a host's routing has it.
    auto layout = instance->getBusesLayout();

    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = o.sidechain ? AudioChannelSet::stereo() : AudioChannelSet::disabled();

    if (! instance->setBusesLayout (layout))
        return fail ("buses refused");

    std::printf ("buses: %d in, %d out\n", instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());

    TransportPlayHead playHead (o.sampleRate);
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (o.sampleRate, o.blockSize);

    auto* parameter = o.parameterName.isNotEmpty() ? findParameter (*instance, o.parameterName) : nullptr;

    if (o.parameterName.isNotEmpty() && parameter == nullptr)
        return fail ("no parameter " + o.parameterName);

    const auto numSamples = (int) (o.seconds * o.sampleRate);
    const auto channels = jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    AudioBuffer<float> buffer (channels, o.blockSize);
    MidiBuffer midi;
    std::vector<float> gains;
    gains.reserve ((size_t) numSamples);
    MemoryBlock saved;
    std::atomic<bool> done { false };
    String stateReport;

    // The audio thread: a block at a time, with a host's calls between blocks.
    std::thread audio ([&]
                       {
                           for (int block = 0, start = 0; start < numSamples; ++block)
                           {
                               if (block == o.parameterBlock && parameter != nullptr)
                                   parameter->setValueNotifyingHost (o.parameterValue);

                               if (block == o.stateBlock && parameter != nullptr)
                               {
                                   instance->getStateInformation (saved);
                                   parameter->setValueNotifyingHost (1.0f - o.parameterValue);
                               }

                               if (block == o.stateBlock + 1 && parameter != nullptr)
                                   instance->setStateInformation (saved.getData(), (int) saved.getSize());

                               // An LV2 plug-in tells the host its restored values in its next run.
                               if (block == o.stateBlock + 2 && parameter != nullptr)
                                   stateReport << "state restored: " << parameter->getName (64) << " "
                                               << String (parameter->getValue(), 4) << "\n";

                               const auto n = jmin (o.blockSize, numSamples - start);
                               buffer.setSize (channels, n, false, false, true);

                               for (int ch = 0; ch < channels; ++ch)
                                   buffer.clear (ch, 0, n);

                               for (int ch = 0; ch < jmin (2, channels); ++ch)
                                   FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, n);

                               instance->processBlock (buffer, midi);
                               gains.insert (gains.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
                               playHead.advance (n);
                               start += n;

                               // With the editor open, the session runs at about the pace of real time.
                               if (o.editor)
                                   std::this_thread::sleep_for (std::chrono::microseconds ((int64) (n * 1.0e6 / o.sampleRate)));
                           }

                           done = true; });

    if (o.editor)
    {
        // Opened and closed while the audio runs, as a user does.
        std::unique_ptr<AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr)
        {
            audio.join();
            return fail ("no editor");
        }

        editor->addToDesktop (0);
        editor->setVisible (true);
        MessageManager::getInstance()->runDispatchLoopUntil (300);
        std::printf ("editor: %d x %d\n", editor->getWidth(), editor->getHeight());
        editor.reset();
    }

    while (! done)
        MessageManager::getInstance()->runDispatchLoopUntil (10);

    audio.join();
    std::printf ("%s", stateReport.toRawUTF8());
    instance->releaseResources();
    instance.reset();

    FileOutputStream out { File (o.gainsFile) };

    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk() || ! out.write (gains.data(), gains.size() * sizeof (float)))
        return fail ("cannot write " + o.gainsFile);

    std::printf ("wrote %d gains\n", (int) gains.size());
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;
    Options options;

    if (! parse (juce::StringArray (argv, argc), options))
    {
        std::fprintf (stderr, "usage: see the comment at the top of FrameworkHost.cpp\n");
        return 2;
    }

    return run (options);
}
