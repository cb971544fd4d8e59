// SPDX-License-Identifier: AGPL-3.0-or-later
// Block processing against two baselines: a plain vector multiply of the block,
// and a minimal loop with the same per-sample arithmetic (envelope shape, linear
// smoother, multiply) and no framework; and the LV2 plug-in's run and the CLAP's
// process call against the VST3 module's process call. The ratios come from
// interleaved rounds.

#include "InterleavedRatio.h"
#include "PreparedProcessor.h"
#include "Vst3Host.h"
#include "processor/DuckEnvelope.h"
#include "processor/ToviDrellAudioProcessor.h"

#if TOVIDRELL_WITH_LV2
 #include "BundleWorld.h"
#endif

#include "ClapHost.h"

#include <cmath>

using PreparedProcessor = inprocess::PreparedProcessor<ToviDrellAudioProcessor>;

namespace
{
// Every workload here is a callable that refills its audio with 0.5 and processes one block, so
// one call costs the same kind of work whichever side of a ratio it is on. The run template times
// each workload alone under Google Benchmark, while printSummary hands pairs of them to
// measureInterleaved and prints the ratios. Workloads that need a built plug-in load it through
// function-local statics and report failure through isValid, which ready looks up. main sets up
// JUCE and the core first, then registers, runs and summarises.
constexpr int frames = 512;
constexpr double sampleRate = 48000.0;

// Each workload processes one stereo block of 512 frames per call, transport playing at 120 BPM.
struct ProcessorWorkload
{
    PreparedProcessor p { sampleRate };
    juce::AudioBuffer<float> buffer = inprocess::constantBuffer (2, frames, 0.5f);

    void operator()()
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, frames);

        p.process (buffer);
        // At 48000 Hz and 120 BPM a quarter note lasts 24000 samples, so a block of 512 moves the
        // position by about 0.0213. The 24000 is tied to both numbers and has to change with
        // either.
        p.head.transport.quarterNotes += frames / 24000.0;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
};

vst3host::LoadedModule& builtModule()
{
    // The module is loaded at the first call and shared by all instances. As a static it stays
    // loaded until the program exits, longer than the workloads, which live inside functions.
    static vst3host::LoadedModule loaded (TOVIDRELL_BUILT_MODULE);
    return loaded;
}

struct ModuleWorkload
{
    ModuleWorkload()
    {
        // The members are initialised before this body, so plugin already holds the result of
        // createInstance. Dropping an instance that fails to prepare lets isValid answer for
        // loading and preparing with one null check.
        if (plugin != nullptr && ! plugin->prepare (sampleRate, frames))
            plugin.reset();
    }

    bool isValid() const { return plugin != nullptr; }

    void operator()()
    {
        // The channels are passed for input and output alike, so they are refilled to give every
        // call the same input whatever the last one left in them.
        for (auto& channel : audio)
            std::fill (channel.begin(), channel.end(), 0.5f);

        plugin->process (audio, nullptr, frames, transport);
        transport.quarterNotes += frames / 24000.0;
        benchmark::DoNotOptimize (audio[0].data());
    }

    std::unique_ptr<vst3host::PluginInstance> plugin = builtModule().createInstance();
    std::vector<std::vector<float>> audio = std::vector<std::vector<float>> (2, std::vector<float> (frames));
    anyhost::Transport transport;
};

#if TOVIDRELL_WITH_LV2
// The LV2 plug-in as an LV2 host runs it: the time position once, when the transport starts.
struct Lv2Workload
{
    Lv2Workload()
    {
        if (isValid())
        {
            // The start is sent in a block run by the constructor, before any timing begins; the
            // timed calls pass no time position.
            auto start = lv2host::TimePosition::atQuarterNote (0.0, 120.0);
            instance->run (audio, nullptr, frames, &start);
        }
    }

    // The instance is built by make_unique and so is never null; a failure can only be asked of
    // the instance itself.
    bool isValid() const { return instance->isValid(); }

    void operator()()
    {
        for (auto& channel : audio)
            std::fill (channel.begin(), channel.end(), 0.5f);

        instance->run (audio, nullptr, frames);
        benchmark::DoNotOptimize (audio[0].data());
    }

    static lv2host::World& world()
    {
        static lv2host::BundleWorld loaded (TOVIDRELL_BUILT_LV2_BUNDLE);
        return loaded.world;
    }

    // Declared before the instance, which is constructed with it; members are destroyed in
    // reverse, so the map also outlives the instance.
    lv2host::UridMap urids;
    std::unique_ptr<lv2host::PluginInstance> instance =
        std::make_unique<lv2host::PluginInstance> (world(), urids, world().findPlugin (TOVIDRELL_LV2_URI), sampleRate, frames);
    std::vector<std::vector<float>> audio = std::vector<std::vector<float>> (2, std::vector<float> (frames));
};
#endif

// The CLAP as a CLAP host processes it: the transport with every block.
struct ClapWorkload
{
    ClapWorkload()
    {
        if (module != nullptr)
            instance = std::make_unique<claphost::PluginInstance> (*module, TOVIDRELL_CLAP_ID);

        // A module that failed to load leaves the instance null, and a failed preparation makes it
        // null again, so isValid covers both.
        if (instance != nullptr && ! instance->prepare (sampleRate, frames))
            instance.reset();
    }

    bool isValid() const { return instance != nullptr; }

    void operator()()
    {
        for (auto& channel : audio)
            std::fill (channel.begin(), channel.end(), 0.5f);

        instance->process (audio, nullptr, frames, transport);
        transport.quarterNotes += frames / 24000.0;
        benchmark::DoNotOptimize (audio[0].data());
    }

    static claphost::Module* loadedModule()
    {
        static std::string error;
        // The load is tried once in the program: after a failure every later workload gets the
        // same null pointer. The static keeps ownership, and callers hold only a raw pointer.
        static const auto loaded = claphost::Module::load (TOVIDRELL_BUILT_CLAP, error);
        return loaded.get();
    }

    claphost::Module* module = loadedModule();
    std::unique_ptr<claphost::PluginInstance> instance;
    std::vector<std::vector<float>> audio = std::vector<std::vector<float>> (2, std::vector<float> (frames));
    anyhost::Transport transport;
};

struct MultiplyWorkload
{
    juce::AudioBuffer<float> buffer { 2, frames };

    void operator()()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            // Without the refill the samples would shrink by 0.9 at each call and reach subnormal
            // floats after some 820 calls, which many processors handle more slowly.
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, frames);
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), 0.9f, frames);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
};

struct MinimalLoopWorkload
{
    // Quarter notes per sample at 120 BPM: 120 / (48000 * 60) = 1 / 24000.
    static constexpr double increment = 120.0 / (sampleRate * 60.0);
    // In samples: 240 at 48000 Hz is 5 ms.
    static constexpr int rampLength = 240;

    alignas (64) float left[frames];
    alignas (64) float right[frames];
    double position = 0.0;
    float phase = 1.0f, current = 1.0f, target = 1.0f, step = 0.0f;
    int countdown = 0;

    void operator()()
    {
        const auto phaseIncrement = static_cast<float> (increment);
        std::fill (left, left + frames, 0.5f);
        std::fill (right, right + frames, 0.5f);

        for (int i = 0; i < frames; ++i)
        {
            const auto p = i * increment + position;

            // True on the sample where a new quarter note begins. At position 0 the floors are 0
            // and -1, so the very first sample already starts the envelope.
            if (std::floor (p) > std::floor (p - increment))
                phase = 0.0f;

            if (phase < 1.0f)
                phase = std::min (phase + phaseIncrement, 1.0f);

            const auto newTarget = std::clamp (1.0f - duckEnvelopeShape (phase), 0.0f, 1.0f);

            // A new target restarts the ramp from wherever current stands. While the target
            // changes at each sample, current therefore covers just 1/240 of the remaining gap per
            // sample.
            if (! juce::approximatelyEqual (newTarget, target))
            {
                target = newTarget;
                countdown = rampLength;
                step = (target - current) / static_cast<float> (countdown);
            }

            // From 240 down to 2 the countdown adds a step; from 1 it assigns the target itself,
            // so the rounding errors of the summed steps do not remain.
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
};

// A workload that loads a plug-in says whether it did; the others are always ready.
template <typename Workload>
auto ready (const Workload& workload, int) -> decltype (workload.isValid())
{
    return workload.isValid();
}

// The literal 0 that run passes is an int, so the overload above is preferred wherever isValid
// exists. For other workloads its return type cannot be formed, it drops out, and 0 converts to
// long for this one.
template <typename Workload>
bool ready (const Workload&, long)
{
    return true;
}

template <typename Workload>
void run (benchmark::State& state)
{
    // Built before the timed loop, so loading and preparing a plug-in do not count towards its
    // time.
    auto workload = std::make_unique<Workload>();

    if (! ready (*workload, 0))
    {
        state.SkipWithError ("the plug-in did not load or prepare");
        return;
    }

    for (auto _ : state)
        (*workload)();

    // An item is one stereo frame, so the reported rate is frames per second, not blocks.
    state.SetItemsProcessed (state.iterations() * frames);
}

void printSummary()
{
    // measureInterleaved adds a tenth of the rounds unmeasured, so each comparison runs 1100
    // rounds, or 70400 blocks of each workload.
    constexpr int rounds = 1000, blocksPerRound = 64;
    ProcessorWorkload processor;
    ModuleWorkload module;
    MultiplyWorkload multiply;
    MinimalLoopWorkload minimalLoop;

    const auto overLoop = measureInterleaved (processor, minimalLoop, rounds, blocksPerRound);
    const auto overMultiply = measureInterleaved (processor, multiply, rounds, blocksPerRound);

    std::printf ("\nInterleaved: %d rounds of %d blocks each; the median ratio and the middle half of the rounds\n", rounds, blocksPerRound);
    printRatio ("processBlock / minimal loop:", overLoop, "at most 1.3");
    printRatio ("processBlock / multiply:", overMultiply, "");

    // A plug-in that did not load just leaves its line out; the other ratios are still printed.
    if (module.isValid())
        printRatio ("through the module / processBlock:", measureInterleaved (module, processor, rounds, blocksPerRound), "");

#if TOVIDRELL_WITH_LV2
    Lv2Workload lv2;

    if (module.isValid() && lv2.isValid())
        printRatio ("LV2 run / VST3 process:", measureInterleaved (lv2, module, rounds, blocksPerRound), "at most 1.1");
#endif

    ClapWorkload clap;

    if (module.isValid() && clap.isValid())
        printRatio ("CLAP process / VST3 process:", measureInterleaved (clap, module, rounds, blocksPerRound), "at most 1.1");

    std::printf ("ns per stereo frame: processBlock %.2f, minimal loop %.2f, multiply %.2f\n",
                 overLoop.subjectNs / frames, overLoop.baselineNs / frames, overMultiply.baselineNs / frames);
    // A block lasts 512 / 48000 s, about 10.67 ms; if processing it takes 10000 ns, this prints
    // 1067x.
    std::printf ("faster than real time: %.0fx (goal at least 1000x)\n", (frames / sampleRate) * 1.0e9 / overLoop.subjectNs);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Done before anything is measured, so the single benchmarks and the summary run under the
    // same conditions.
    pinToOneCore();
    benchmark::RegisterBenchmark ("multiplyBaseline", run<MultiplyWorkload>);
    benchmark::RegisterBenchmark ("minimalLoopBaseline", run<MinimalLoopWorkload>);
    benchmark::RegisterBenchmark ("processBlock", run<ProcessorWorkload>);
    benchmark::RegisterBenchmark ("moduleProcess", run<ModuleWorkload>);
#if TOVIDRELL_WITH_LV2
    benchmark::RegisterBenchmark ("lv2Run", run<Lv2Workload>);
#endif
    benchmark::RegisterBenchmark ("clapProcess", run<ClapWorkload>);
    // Takes the library's own flags out of the arguments. A filter given there narrows the single
    // benchmarks, but the summary below still runs in full.
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
