#include "AudioThreadSpy.h"
#include "PreparedProcessor.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <random>

using namespace Steinberg;

namespace
{
    struct Scenario
    {
        vst3host::Transport transport;
        bool changeMix = false;
    };

    /** Starting, stopping, jumping and tempo changes, as a session throws at a plug-in. */
    std::vector<Scenario> transportStory (int blocks, double samplesPerBlock, double sampleRate)
    {
        std::vector<Scenario> story;
        std::mt19937 random (5);
        vst3host::Transport t;

        for (int b = 0; b < blocks; ++b)
        {
            Scenario s;

            switch (b % 97)
            {
                case 10: t.playing = false; break;
                case 20: t.playing = true; break;
                case 30: t.ppqPosition = std::uniform_real_distribution<double> (-4.0, 400.0) (random); break;
                case 40: t.tempo = std::uniform_real_distribution<double> (5.0, 600.0) (random); break;
                case 50: t.tempoValid = false; break;
                case 60: t.tempoValid = true; t.positionValid = false; break;
                case 70: t.positionValid = true; break;
                case 80: s.changeMix = true; break;
                default: break;
            }

            s.transport = t;
            story.push_back (s);

            if (t.playing)
                t.ppqPosition += samplesPerBlock * t.tempo / (60.0 * sampleRate);
        }

        return story;
    }
}

TEST (RealTime, TheModuleProcessesWithoutAllocatingOrWaiting)
{
    std::string error;
    auto module = vst3host::Module::load (vst3host::defaultModulePath(), error);
    ASSERT_NE (module, nullptr) << error;
    auto host = owned (new Vst::HostApplication());

    {
        vst3host::PluginInstance plugin (*module, *host);
        ASSERT_TRUE (plugin.isValid());
        ASSERT_TRUE (plugin.prepare (48000.0, 512));

        const auto mixId = plugin.findParameter ("Mix");
        const auto story = transportStory (2000, 512, 48000.0);
        std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.25f));

        // Parameter changes are built before the clock starts, as a host prepares them.
        std::vector<vst3host::ParameterChanges> changes (story.size());

        for (size_t b = 0; b < story.size(); ++b)
            if (story[b].changeMix)
                changes[b].add (mixId, 17, static_cast<double> (b % 100) / 100.0);

        long processCalls = 0, automatedBlocks = 0;
        AudioThreadSpy::arm();

        for (size_t b = 0; b < story.size(); ++b)
        {
            plugin.process (audio, nullptr, 512, story[b].transport, &changes[b]);
            ++processCalls;
            automatedBlocks += story[b].changeMix ? 1 : 0;
        }

        const auto counts = AudioThreadSpy::disarm();
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.waits, 0);

        // Only the framework locks, uncontended: its processor's callback lock once per call,
        // and the parameter's listener lock twice for each automated value it applies.
        EXPECT_GT (automatedBlocks, 0);
        EXPECT_EQ (counts.locks, processCalls + 2 * automatedBlocks);
    }
}

TEST (RealTime, TheProcessorItselfTakesNoLockAndAllocatesNothing)
{
    PreparedProcessor p;
    auto& head = p.head;
    auto buffer = constantBuffer (4, 512, 0.25f);
    const auto story = transportStory (2000, 512, 48000.0);
    auto* mix = p.processor.parameters.getParameter ("mix");

    AudioThreadSpy::arm();

    for (const auto& s : story)
    {
        head.bpm = s.transport.tempo;
        head.ppq = s.transport.ppqPosition;
        head.playing = s.transport.playing;
        head.hasTempo = s.transport.tempoValid;
        head.hasPosition = s.transport.positionValid;

        if (s.changeMix)
            mix->setValue (0.3f);

        p.process (buffer);
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.waits, 0);
}
