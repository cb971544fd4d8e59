// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

#include "pluginterfaces/vst/vstspeaker.h"

namespace vst3test
{

TEST (Component, DeclaresItsAudioBusesAndNoEventBuses)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    auto& component = *plugin->component;

    // The counts are asserted first because the loop below asks for buses by index.
    ASSERT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 2);
    ASSERT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    struct Expected
    {
        Vst::BusDirection direction;
        int32 index;
        const char* name;
        Vst::BusType type;
        bool activeByDefault;
    };

    // The sidechain is an auxiliary bus that starts inactive, so a host has to switch it on before
    // it carries sound.
    const Expected buses[] { { Vst::kInput, 0, "Input", Vst::kMain, true },
                             { Vst::kInput, 1, "Sidechain", Vst::kAux, false },
                             { Vst::kOutput, 0, "Output", Vst::kMain, true } };

    for (const auto& e : buses)
    {
        SCOPED_TRACE (e.name);
        Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, e.direction, e.index, info), kResultOk);
        EXPECT_EQ (vst3host::toUtf8 (info.name), e.name);
        // Each bus starts out stereo, the inactive sidechain included.
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, e.type);
        EXPECT_EQ ((info.flags & Vst::BusInfo::kDefaultActive) != 0, e.activeByDefault);
        EXPECT_EQ (info.mediaType, Vst::kAudio);
    }
}

TEST (Component, AsksForTheWholeProcessContextAndHasNoTail)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    auto requirements = vst3host::queryInterface<Vst::IProcessContextRequirements> (plugin->component.get());
    ASSERT_NE (requirements, nullptr);
    // 0x7FF is 2^11 - 1, the lowest eleven bits set, one for each piece of context a host can be
    // asked to supply.
    EXPECT_EQ (requirements->getProcessContextRequirements(), 0x7FFu);

    EXPECT_EQ (plugin->processor->getTailSamples(), Vst::kNoTail);
    EXPECT_EQ (plugin->processor->getLatencySamples(), 0u);
    EXPECT_EQ (plugin->processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    // Only the lack of a yes is checked, since a refusal may come back as more than one result
    // code.
    EXPECT_NE (plugin->processor->canProcessSampleSize (Vst::kSample64), kResultTrue);
}

TEST (Component, AcceptsMonoOrStereoWithAnySidechainWidthUpToStereo)
{
    namespace Arr = Vst::SpeakerArr;

    struct Case
    {
        const char* what;
        Vst::SpeakerArrangement mainIn, sidechain, mainOut;
        bool accepted;
    };

    // The main input and output must match and be mono or stereo, while the sidechain may differ
    // from them or be empty. The surround pair has two channels like stereo but other speakers, so
    // it shows that the arrangement is compared and not just the channel count.
    const Case cases[] {
        { "stereo, sidechain stereo", Arr::kStereo, Arr::kStereo, Arr::kStereo, true },
        { "stereo, sidechain mono", Arr::kStereo, Arr::kMono, Arr::kStereo, true },
        { "stereo, sidechain off", Arr::kStereo, Arr::kEmpty, Arr::kStereo, true },
        { "mono, sidechain stereo", Arr::kMono, Arr::kStereo, Arr::kMono, true },
        { "mono, sidechain mono", Arr::kMono, Arr::kMono, Arr::kMono, true },
        { "mono in, stereo out", Arr::kMono, Arr::kStereo, Arr::kStereo, false },
        { "stereo in, mono out", Arr::kStereo, Arr::kStereo, Arr::kMono, false },
        { "5.1", Arr::k51, Arr::kStereo, Arr::k51, false },
        { "two surround channels", Arr::kStereoSurround, Arr::kStereo, Arr::kStereoSurround, false },
        { "sidechain left-centre-right", Arr::kStereo, Arr::k30Cine, Arr::kStereo, false },
        { "no main buses", Arr::kEmpty, Arr::kStereo, Arr::kEmpty, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh instance for each case keeps a layout accepted earlier from influencing the next
        // answer.
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);

        // The array order is the bus order: main input at index 0, sidechain at index 1.
        Vst::SpeakerArrangement inputs[] { c.mainIn, c.sidechain };
        Vst::SpeakerArrangement outputs[] { c.mainOut };
        // Reducing the result to yes or no treats each refusal code alike.
        EXPECT_EQ (plugin->processor->setBusArrangements (inputs, 2, outputs, 1) == kResultTrue, c.accepted);

        if (! c.accepted)
        {
            // A refused request leaves a layout the plug-in supports.
            Vst::SpeakerArrangement in {}, out {};
            // The layout is read back from the plug-in, as the refused request says nothing about
            // what is now in force. It need not be the one requested or the one before, only a
            // matching mono or stereo pair.
            ASSERT_EQ (plugin->processor->getBusArrangement (Vst::kInput, 0, in), kResultOk);
            ASSERT_EQ (plugin->processor->getBusArrangement (Vst::kOutput, 0, out), kResultOk);
            EXPECT_EQ (in, out);
            EXPECT_TRUE (out == Arr::kStereo || out == Arr::kMono);
        }
    }
}

} // namespace vst3test
