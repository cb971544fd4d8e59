// SPDX-License-Identifier: AGPL-3.0-or-later
// One full paint of the editor at 500 x 270 in the software renderer, against
// filling the same image with one colour; the ratio comes from interleaved rounds.

#include "editor/ToviDrellAudioProcessorEditor.h"

#include "InterleavedRatio.h"
#include "EditorAccess.h"
#include "OffscreenRender.h"

namespace
{
// Measures how long a full editor paint takes by timing it and a plain colour fill, each drawn
// into an ARGB image of its own with the same size and type. Both callables first go through
// Google Benchmark one after the other, then printSummary builds fresh ones and times them in
// alternating rounds for the ratio. The figures are comparable only if the process is pinned to
// one core before anything is timed, as main does.
struct FillWorkload
{
    juce::Image image { juce::Image::ARGB, 500, 270, true, juce::SoftwareImageType() };

    void operator()()
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff141920));
        benchmark::ClobberMemory();
    }
};

struct PaintWorkload
{
    ToviDrellAudioProcessor processor;
    ToviDrellAudioProcessorEditor editor { processor };
    juce::Image image { juce::Image::ARGB, 500, 270, true, juce::SoftwareImageType() };
    float phase = 0.0f;

    void operator()()
    {
        // A moving cursor and a busy meter, as while the transport plays.
        EditorAccess::show (editor, 0.6f, phase);
        // Steps through about 90 positions from 0 to about 1, then wraps, so successive paints
        // show different cursor places.
        phase = phase < 0.99f ? phase + 0.011f : 0.0f;
        inprocess::paintOffscreen (editor, image);
        benchmark::ClobberMemory();
    }
};

template <typename Workload>
void run (benchmark::State& state)
{
    auto workload = std::make_unique<Workload>();

    for (auto _ : state)
        (*workload)();
}

void printSummary()
{
    constexpr int rounds = 500, paintsPerRound = 4;
    PaintWorkload paint;
    FillWorkload fill;
    const auto ratio = measureInterleaved (paint, fill, rounds, paintsPerRound);

    std::printf ("\nInterleaved: %d rounds of %d paints each; the median ratio and the middle half of the rounds\n", rounds, paintsPerRound);
    printRatio ("paint / one-colour fill:", ratio, "");
    std::printf ("one paint: %.3f ms (goal at most 2 ms); one-colour fill: %.3f ms\n", ratio.subjectNs / 1.0e6, ratio.baselineNs / 1.0e6);
    // At the 2 ms goal, 2,000,000 ns times 30 is 60 ms of work a second, or 6 %, so both goals
    // describe the same limit.
    std::printf ("30 paints a second use %.2f %% of one core (goal under 6 %%)\n", ratio.subjectNs * 30.0 / 1.0e9 * 100.0);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    pinToOneCore();
    benchmark::RegisterBenchmark ("fillBaseline", run<FillWorkload>)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("editorPaint", run<PaintWorkload>)->Unit (benchmark::kMicrosecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
