// One full paint of the editor at 500 x 270 in the software renderer, against
// filling the same image with one colour, measured in the same run.

#include "editor/ToviDrellAudioProcessorEditor.h"

#include "RatioReporter.h"

namespace
{
    void fillBaseline (benchmark::State& state)
    {
        juce::Image image (juce::Image::ARGB, 500, 270, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff141920));
            benchmark::ClobberMemory();
        }
    }

    void editorPaint (benchmark::State& state)
    {
        ToviDrellAudioProcessor processor;
        ToviDrellAudioProcessorEditor editor (processor);
        juce::Image image (juce::Image::ARGB, 500, 270, true, juce::SoftwareImageType());
        float phase = 0.0f;

        for (auto _ : state)
        {
            // A moving cursor and a busy meter, as while the transport plays.
            editor.setDisplayedValues (0.6f, phase);
            phase = phase < 0.99f ? phase + 0.011f : 0.0f;

            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("fillBaseline", fillBaseline)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("editorPaint", editorPaint)->Unit (benchmark::kMicrosecond);
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter ([] (std::map<std::string, double>& ns)
    {
        const auto paint = ns["editorPaint"];
        std::printf ("\none paint: %.3f ms (goal at most 2 ms); one-colour fill: %.3f ms; paint / fill: %.1f\n",
                     paint / 1.0e6, ns["fillBaseline"] / 1.0e6, paint / ns["fillBaseline"]);
        std::printf ("30 paints a second use %.2f %% of one core (goal under 6 %%)\n", paint * 30.0 / 1.0e9 * 100.0);
    });
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
