// SPDX-License-Identifier: AGPL-3.0-or-later
// Renders a short test signal through the ToviDrell VST3 module, LV2 plug-in or CLAP
// at 120 BPM and 48 kHz, writes the result as a WAV file and prints the gain the
// plug-in applied at the moments that show the shape of one duck.
//
//   tovidrell-render [OPTIONS] MODULE.so [OUTPUT.wav]
//   tovidrell-render [OPTIONS] --lv2 BUNDLE.lv2 [OUTPUT.wav]
//   tovidrell-render [OPTIONS] --clap FILE.clap [OUTPUT.wav]
//
// OPTIONS set another take: --mix PERCENT (100), --tempo BPM (120) and --from QUARTER_NOTES,
// the transport's position at the first sample (0).

#include "Vst3Host.h"
#include "WavFile.h"

#if TOVIDRELL_WITH_LV2
 #include "BundleWorld.h"
#endif

#include "ClapHost.h"

#include <functional>
#include <memory>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Steinberg;

namespace
{
// Command-line options become a Take, and one of three factory functions turns the plug-in path
// and that Take into two Player callbacks with a common signature. After that the host format no
// longer matters: main walks the timeline in blocks and hands each block to both callbacks with
// the same start sample. One callback gets the test chord, the other a constant 1, so the second
// one's output can be read directly as gain. Blocks must run in order from sample 0, because the
// Mix setting or the first transport position goes out only with the block that starts there.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 4;

/** The take: Mix, set in the first block, and a transport that rolls from a position. */
struct Take
{
    // In percent. The VST3 and CLAP paths divide it by 100 for their parameter, while the LV2
    // control port gets the percent figure itself.
    double mix = 100.0;
    double tempo = 120.0;
    double from = 0.0;

    // Cleared by --mix, --tempo or --from even when the value equals the default; --lv2 and --clap
    // leave it set. It decides whether main prints the gain table.
    bool isTheDemo = true; // no option given

    // Samples to quarter notes: at 120 BPM and 48 kHz, sample 24000 gives 24000 * 120 / 2880000 =
    // 1, so a beat falls every 24000 samples, counted on from the starting position.
    double quarterNoteAt (int sample) const { return from + sample * tempo / (60.0 * sampleRate); }
};

/** A chord of three saw-ish tones, loud enough to hear every duck. */
float testSignal (int i, int channel)
{
    // Time comes from the absolute sample index, so the phase runs on across block borders without
    // a click.
    const double t = i / sampleRate;
    double s = 0.0;

    // Each tone sums six harmonics at 1/h, at most 2.45 in total. Three tones reach at most 7.35,
    // and the factor 0.12 below keeps the peak under 0.89, short of full scale. The 0.3 radian
    // offset makes the two channels differ.
    for (double f : { 110.0, 164.81, 220.0 })
        for (int h = 1; h <= 6; ++h)
            s += std::sin (2.0 * M_PI * f * h * t + channel * 0.3) / h;

    return static_cast<float> (0.12 * s);
}

/** One plug-in instance as the demo drives it: a block in place, from a sample of the timeline. */
using Player = std::function<void (std::vector<std::vector<float>>& block, int numSamples, int startSample)>;

/** Two instances (the music, and a probe fed a constant 1 that shows the gain), or an error. */
struct Players
{
    Player music, probe;
    // Empty means success. On failure the two callbacks stay unset, and calling an unset
    // std::function throws, so this has to be checked first.
    std::string error;
    // Keeps the plug-in instances alive, since the callbacks hold only references to them. The
    // type is erased to void because each format has its own Owner struct; shared_ptr still runs
    // the right destructor.
    std::shared_ptr<void> owner;
};

// Loads the module, prepares two instances of it and wraps each in a callback that builds a fresh
// transport and parameter list per block.
Players vst3Players (const std::string& modulePath, const Take& take)
{
    struct Owner
    {
        explicit Owner (const std::string& path) : loaded (path) {}
        // Declared before the instances: members are destroyed in reverse order, so the instances
        // go while the module is still loaded.
        vst3host::LoadedModule loaded;
        std::unique_ptr<vst3host::PluginInstance> music, probe;
    };

    auto owner = std::make_shared<Owner> (modulePath);
    Players players;

    if (owner->loaded.module == nullptr)
    {
        players.error = "Cannot load " + modulePath + ": " + owner->loaded.error;
        return players;
    }

    owner->music = owner->loaded.createInstance();
    owner->probe = owner->loaded.createInstance();

    // The null checks come first, so that prepare is called only on instances that exist.
    if (owner->music == nullptr || owner->probe == nullptr || ! owner->music->prepare (sampleRate, blockSize)
        || ! owner->probe->prepare (sampleRate, blockSize))
    {
        players.error = "The module did not set up for stereo processing at 48 kHz";
        return players;
    }

    // VST3 hosts state the transport in every process call.
    const auto player = [take] (vst3host::PluginInstance& instance)
    {
        // Looked up once per instance and captured by the callback, which keeps the search out of
        // the block loop.
        const auto mixId = instance.findParameter ("Mix");

        return [&instance, take, mixId] (std::vector<std::vector<float>>& block, int n, int start)
        {
            anyhost::Transport transport;
            transport.tempo = take.tempo;
            transport.quarterNotes = take.quarterNoteAt (start);
            vst3host::ParameterChanges changes;

            // Only the first block carries the Mix change, normalised to 0..1 (35 % becomes 0.35);
            // later blocks pass an empty list.
            if (start == 0)
                changes.add (mixId, 0, take.mix / 100.0);

            instance.process (block, nullptr, n, transport, &changes);
        };
    };

    players.music = player (*owner->music);
    players.probe = player (*owner->probe);
    players.owner = owner;
    return players;
}

#if TOVIDRELL_WITH_LV2
// Finds the plug-in by its URI in the bundle's world, so a bundle without that URI ends in an
// error, as does a plug-in without a Mix port.
Players lv2Players (const std::string& bundlePath, const Take& take)
{
    struct Owner
    {
        explicit Owner (const std::string& bundle) : bundleWorld (bundle) {}
        // The world and the URID map are handed to both instances, so they are declared first and
        // destroyed last.
        lv2host::BundleWorld bundleWorld;
        lv2host::UridMap urids;
        std::unique_ptr<lv2host::PluginInstance> music, probe;
    };

    auto owner = std::make_shared<Owner> (bundlePath);
    Players players;
    const auto* plugin = owner->bundleWorld.world.findPlugin (TOVIDRELL_LV2_URI);

    if (plugin == nullptr)
    {
        players.error = std::string ("No LV2 plug-in ") + TOVIDRELL_LV2_URI + " in " + bundlePath;
        return players;
    }

    owner->music = std::make_unique<lv2host::PluginInstance> (owner->bundleWorld.world, owner->urids, plugin, sampleRate, blockSize);
    owner->probe = std::make_unique<lv2host::PluginInstance> (owner->bundleWorld.world, owner->urids, plugin, sampleRate, blockSize);

    if (! owner->music->isValid() || ! owner->probe->isValid())
    {
        players.error = "The LV2 plug-in did not instantiate at 48 kHz";
        return players;
    }

    // Mix is a control port, which hosts set by its name.
    lv2host::World::ControlPort mixPort;

    if (! owner->bundleWorld.world.findControlPort (plugin, "Mix", mixPort))
    {
        players.error = "The LV2 plug-in has no control port named Mix";
        return players;
    }

    // LV2 hosts send a time position when the transport starts, then none while it rolls.
    const auto player = [take, mixPort] (lv2host::PluginInstance& instance)
    {
        // Set once, while the callback is being made and so before the first run.
        instance.setControl (mixPort.index, static_cast<float> (take.mix));

        return [&instance, take] (std::vector<std::vector<float>>& block, int n, int start)
        {
            // A local is enough here, as the position is only passed for the duration of this run
            // call.
            auto position = lv2host::TimePosition::atQuarterNote (take.quarterNoteAt (start), take.tempo);
            instance.run (block, nullptr, n, start == 0 ? &position : nullptr);
        };
    };

    players.music = player (*owner->music);
    players.probe = player (*owner->probe);
    players.owner = owner;
    return players;
}
#endif

// Loads the file, creates both instances by plug-in id and gives each callback two prepared event
// lists, one with the Mix value and one empty.
Players clapPlayers (const std::string& path, const Take& take)
{
    struct Owner
    {
        // Must outlive the instances created from it, hence its place ahead of them.
        std::unique_ptr<claphost::Module> module;
        std::unique_ptr<claphost::PluginInstance> music, probe;
    };

    auto owner = std::make_shared<Owner>();
    Players players;
    owner->module = claphost::Module::load (path, players.error);

    if (owner->module == nullptr)
    {
        // The right-hand side is built before the assignment, so the loader's own message is still
        // there to be appended.
        players.error = "Cannot load " + path + ": " + players.error;
        return players;
    }

    owner->music = std::make_unique<claphost::PluginInstance> (*owner->module, TOVIDRELL_CLAP_ID);
    owner->probe = std::make_unique<claphost::PluginInstance> (*owner->module, TOVIDRELL_CLAP_ID);

    if (! owner->music->isValid() || ! owner->probe->isValid() || ! owner->music->prepare (sampleRate, blockSize)
        || ! owner->probe->prepare (sampleRate, blockSize))
    {
        players.error = std::string ("No CLAP plug-in ") + TOVIDRELL_CLAP_ID + " that sets up for stereo at 48 kHz in " + path;
        return players;
    }

    // CLAP hosts give the transport with every process call.
    const auto player = [take] (claphost::PluginInstance& instance)
    {
        // Shared pointers let the callback own the lists and remain copyable, which std::function
        // requires.
        auto mix = std::make_shared<claphost::InputEvents>();
        mix->addParamValue (instance.findParameter ("Mix"), take.mix / 100.0);
        const auto none = std::make_shared<claphost::InputEvents>();

        return [&instance, take, mix, none] (std::vector<std::vector<float>>& block, int n, int start)
        {
            anyhost::Transport transport;
            transport.tempo = take.tempo;
            transport.quarterNotes = take.quarterNoteAt (start);
            instance.process (block, nullptr, static_cast<uint32_t> (n), transport, start == 0 ? mix.get() : none.get());
        };
    };

    players.music = player (*owner->music);
    players.probe = player (*owner->probe);
    players.owner = owner;
    return players;
}
} // namespace

// Exit codes: 0 on success, 1 when loading or writing fails, 2 for a bad command line or a build
// without the requested host.
int main (int argc, char** argv)
{
    std::string format, pluginPath, wavPath = "tovidrell-demo.wav";
    Take take;
    int positional = 0;
    bool valid = true;

    for (int i = 1; i < argc && valid; ++i)
    {
        const std::string argument = argv[i];

        if (argument == "--lv2" || argument == "--clap")
        {
            format = argument;
        }
        else if (argument == "--mix" || argument == "--tempo" || argument == "--from")
        {
            char* end = nullptr;
            const auto value = i + 1 < argc ? std::strtod (argv[i + 1], &end) : 0.0;
            // Rejects a missing value (end stays null), text with no number, trailing characters
            // such as "50%", and infinities or NaN. Ranges are checked after the loop.
            valid = end != nullptr && end != argv[i + 1] && *end == 0 && std::isfinite (value);
            (argument == "--mix" ? take.mix : argument == "--tempo" ? take.tempo : take.from) = value;
            take.isTheDemo = false;
            // Skips the value just read, which is why a negative one such as "--from -4" is not
            // mistaken for an option.
            ++i;
        }
        else if (positional < 2 && ! argument.empty() && argument[0] != '-')
        {
            (positional++ == 0 ? pluginPath : wavPath) = argument;
        }
        else
        {
            valid = false;
        }
    }

    if (! valid || pluginPath.empty() || take.mix < 0.0 || take.mix > 100.0 || take.tempo <= 0.0)
    {
        std::fprintf (stderr, "usage: tovidrell-render [OPTIONS] MODULE.so [OUTPUT.wav]\n"
                              "       tovidrell-render [OPTIONS] --lv2 BUNDLE.lv2 [OUTPUT.wav]\n"
                              "       tovidrell-render [OPTIONS] --clap FILE.clap [OUTPUT.wav]\n"
                              "OPTIONS: --mix PERCENT (0 to 100), --tempo BPM, --from QUARTER_NOTES\n");
        return 2;
    }

    const char* formatName = "VST3 module";
    Players players;

    if (format == "--lv2")
    {
#if TOVIDRELL_WITH_LV2
        players = lv2Players (pluginPath, take);
        formatName = "LV2 plug-in";
#else
        std::fprintf (stderr, "This build has no LV2 host\n");
        return 2;
#endif
    }
    else if (format == "--clap")
    {
        players = clapPlayers (pluginPath, take);
        formatName = "CLAP";
    }
    else
    {
        players = vst3Players (pluginPath, take);
    }

    if (! players.error.empty())
    {
        std::fprintf (stderr, "%s\n", players.error.c_str());
        return 1;
    }

    const int total = static_cast<int> (sampleRate) * seconds;
    std::vector<std::vector<float>> rendered (2, std::vector<float> (static_cast<size_t> (total)));
    std::vector<float> gains (static_cast<size_t> (total));
    std::vector<std::vector<float>> block (2, std::vector<float> (blockSize)), ones (2, std::vector<float> (blockSize));

    for (int start = 0; start < total; start += blockSize)
    {
        // 192000 samples make exactly 375 blocks of 512; the minimum matters once the length or
        // block size no longer divides evenly.
        const int n = std::min (blockSize, total - start);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                // Both buffers are refilled for every block because the plug-ins overwrite them in
                // place. Without a new 1.0, the probe would apply its gain to already reduced
                // samples.
                block[(size_t) c][(size_t) i] = testSignal (start + i, c);
                ones[(size_t) c][(size_t) i] = 1.0f;
            }

        players.music (block, n, start);
        players.probe (ones, n, start);

        for (int i = 0; i < n; ++i)
        {
            rendered[0][(size_t) (start + i)] = block[0][(size_t) i];
            rendered[1][(size_t) (start + i)] = block[1][(size_t) i];
            // With an input of 1 the output sample is the gain itself; the left channel stands for
            // both.
            gains[(size_t) (start + i)] = ones[0][(size_t) i];
        }
    }

    int exitCode = 0;

    if (! writeWavFile (wavPath, rendered, sampleRate))
    {
        std::fprintf (stderr, "Cannot write %s\n", wavPath.c_str());
        // A failed write does not end the run: the gain table can still be printed, and the code
        // is returned afterwards.
        exitCode = 1;
    }
    else
    {
        std::printf ("Rendered %d s at %g BPM from quarter note %g, 48 kHz, Mix %g %% through the %s to %s\n", seconds,
                     take.tempo, take.from, take.mix, formatName, wavPath.c_str());
    }

    // The moments of one duck are the demo's: at its tempo, from its first beat.
    if (! take.isTheDemo)
        return exitCode;

    std::printf ("Applied gain after the beat at position 0:\n");

    struct Moment
    {
        const char* label;
        int sample;
    };
    // There are 48 samples to a millisecond, so 5 ms is sample 240; the labels are rounded (718 is
    // 14.96 ms). Sample 23999 is the last before the beat at 24000. Each index must stay below the
    // 192000 rendered samples, as the lookup has no bounds check.
    const Moment moments[] { { "  5 ms", 240 }, { " 10 ms", 480 }, { " 15 ms", 718 }, { " 30 ms", 1439 }, { " 50 ms", 2400 }, { "100 ms", 4800 }, { "200 ms", 9600 }, { "300 ms", 14400 }, { "just before the next beat", 23999 } };

    for (const auto& m : moments)
        std::printf ("  %-26s (sample %5d)  gain %.3f\n", m.label, m.sample, gains[(size_t) m.sample]);

    return exitCode;
}
