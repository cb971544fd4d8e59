// Block processing against two baselines measured in the same run: a plain
// vector multiply of the block, and a minimal loop with the same per-sample
// arithmetic (envelope shape, linear smoother, multiply) and no framework.

#include "Vst3Host.h"
#include "processor/DuckEnvelope.h"

#include "RatioReporter.h"
#include "PreparedProcessor.h"

#include <cmath>

namespace
{
    constexpr int frames = 512;
    constexpr double sampleRate = 48000.0;

    void processorBlock (benchmark::State& state)
    {
        PreparedProcessor p (sampleRate);
        auto buffer = constantBuffer (2, frames, 0.5f);

        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, frames);

            p.process (buffer);
            p.head.ppq += frames / 24000.0;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * frames);
    }

    void moduleBlock (benchmark::State& state)
    {
        std::string error;
        auto module = vst3host::Module::load (vst3host::defaultModulePath(), error);

        if (module == nullptr)
        {
            state.SkipWithError (error.c_str());
            return;
        }

        auto host = Steinberg::owned (new Steinberg::Vst::HostApplication());
        {
            vst3host::PluginInstance plugin (*module, *host);
            plugin.prepare (sampleRate, frames);
            std::vector<std::vector<float>> audio (2, std::vector<float> (frames));
            vst3host::Transport transport;

            for (auto _ : state)
            {
                for (auto& channel : audio)
                    std::fill (channel.begin(), channel.end(), 0.5f);

                plugin.process (audio, nullptr, frames, transport);
                transport.ppqPosition += frames / 24000.0;
                benchmark::DoNotOptimize (audio[0].data());
            }
        }

        state.SetItemsProcessed (state.iterations() * frames);
    }

    void multiplyBaseline (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (2, frames);

        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, frames);
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), 0.9f, frames);
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * frames);
    }

    void minimalLoopBaseline (benchmark::State& state)
    {
        float left[frames], right[frames];
        const double increment = 120.0 / (sampleRate * 60.0);
        const auto phaseIncrement = static_cast<float> (increment);
        const int rampLength = 240;
        double position = 0.0;
        float phase = 1.0f, current = 1.0f, target = 1.0f, step = 0.0f;
        int countdown = 0;

        for (auto _ : state)
        {
            std::fill (left, left + frames, 0.5f);
            std::fill (right, right + frames, 0.5f);

            for (int i = 0; i < frames; ++i)
            {
                const auto p = i * increment + position;

                if (std::floor (p) > std::floor (p - increment))
                    phase = 0.0f;

                if (phase < 1.0f)
                    phase = std::min (phase + phaseIncrement, 1.0f);

                const auto newTarget = std::clamp (1.0f - duckEnvelopeShape (phase), 0.0f, 1.0f);

                if (! juce::approximatelyEqual (newTarget, target))
                {
                    target = newTarget;
                    countdown = rampLength;
                    step = (target - current) / static_cast<float> (countdown);
                }

                if (countdown > 0)
                    current = --countdown > 0 ? current + step : target;
                else
                    current = target;

                left[i] *= current;
                right[i] *= current;
            }

            position += frames * increment;
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }

        state.SetItemsProcessed (state.iterations() * frames);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("multiplyBaseline", multiplyBaseline);
    benchmark::RegisterBenchmark ("minimalLoopBaseline", minimalLoopBaseline);
    benchmark::RegisterBenchmark ("processBlock", processorBlock);
    benchmark::RegisterBenchmark ("moduleProcess", moduleBlock);
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter ([] (std::map<std::string, double>& ns)
    {
        const auto perFrame = [&] (const char* name) { return ns[name] / frames; };
        const auto plugin = perFrame ("processBlock");

        std::printf ("\nns per stereo frame: processBlock %.2f, through the module %.2f, multiply %.2f, minimal loop %.2f\n",
                     plugin, perFrame ("moduleProcess"), perFrame ("multiplyBaseline"), perFrame ("minimalLoopBaseline"));
        std::printf ("processBlock / minimal loop: %.2f (goal at most 1.3)\n", plugin / perFrame ("minimalLoopBaseline"));
        std::printf ("processBlock / multiply:     %.2f\n", plugin / perFrame ("multiplyBaseline"));
        std::printf ("faster than real time:       %.0fx (goal at least 1000x)\n", (frames / sampleRate) * 1.0e9 / ns["processBlock"]);
    });
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
