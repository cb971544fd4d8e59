// Renders a short test signal through a ToviDrell module at 120 BPM and 48 kHz,
// writes the result as a WAV file and prints the gain the plug-in applied at
// the moments that show the shape of one duck.

#include "Vst3Host.h"
#include "WavFile.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr int blockSize = 512;
constexpr int seconds = 4;

/** A chord of three saw-ish tones, loud enough to hear every duck. */
float testSignal (int i, int channel)
{
    const double t = i / sampleRate;
    double s = 0.0;

    for (double f : { 110.0, 164.81, 220.0 })
        for (int h = 1; h <= 6; ++h)
            s += std::sin (2.0 * M_PI * f * h * t + channel * 0.3) / h;

    return static_cast<float> (0.12 * s);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || *argv[1] == 0)
    {
        std::fprintf (stderr, "usage: tovidrell-render MODULE.so [OUTPUT.wav]\n");
        return 2;
    }

    const std::string modulePath = argv[1];
    const std::string wavPath = argc > 2 ? argv[2] : "tovidrell-demo.wav";

    vst3host::LoadedModule loaded (modulePath);

    if (loaded.module == nullptr)
    {
        std::fprintf (stderr, "Cannot load %s: %s\n", modulePath.c_str(), loaded.error.c_str());
        return 1;
    }

    int exitCode = 0;

    {
        // One instance renders the music; a second one, fed a constant 1, shows the gain.
        auto musicInstance = loaded.createInstance();
        auto probeInstance = loaded.createInstance();

        if (musicInstance == nullptr || probeInstance == nullptr
            || ! musicInstance->prepare (sampleRate, blockSize) || ! probeInstance->prepare (sampleRate, blockSize))
        {
            std::fprintf (stderr, "The module did not set up for stereo processing at 48 kHz\n");
            return 1;
        }

        auto& music = *musicInstance;
        auto& probe = *probeInstance;
        const int total = static_cast<int> (sampleRate) * seconds;
        std::vector<std::vector<float>> rendered (2, std::vector<float> (static_cast<size_t> (total)));
        std::vector<float> gains (static_cast<size_t> (total));
        std::vector<std::vector<float>> block (2, std::vector<float> (blockSize)), ones (2, std::vector<float> (blockSize));

        vst3host::Transport transport;
        transport.tempo = tempo;

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    block[(size_t) c][(size_t) i] = testSignal (start + i, c);
                    ones[(size_t) c][(size_t) i] = 1.0f;
                }

            transport.ppqPosition = start * tempo / (60.0 * sampleRate);
            music.process (block, nullptr, n, transport);
            probe.process (ones, nullptr, n, transport);

            for (int i = 0; i < n; ++i)
            {
                rendered[0][(size_t) (start + i)] = block[0][(size_t) i];
                rendered[1][(size_t) (start + i)] = block[1][(size_t) i];
                gains[(size_t) (start + i)] = ones[0][(size_t) i];
            }
        }

        if (! writeWavFile (wavPath, rendered, sampleRate))
        {
            std::fprintf (stderr, "Cannot write %s\n", wavPath.c_str());
            exitCode = 1;
        }
        else
        {
            std::printf ("Rendered %d s at 120 BPM, 48 kHz, Mix 100 %% to %s\n", seconds, wavPath.c_str());
        }

        std::printf ("Applied gain after the beat at position 0:\n");

        struct Moment
        {
            const char* label;
            int sample;
        };
        const Moment moments[] { { "  5 ms", 240 }, { " 10 ms", 480 }, { " 15 ms", 718 }, { " 30 ms", 1439 }, { " 50 ms", 2400 }, { "100 ms", 4800 }, { "200 ms", 9600 }, { "300 ms", 14400 }, { "just before the next beat", 23999 } };

        for (const auto& m : moments)
            std::printf ("  %-26s (sample %5d)  gain %.3f\n", m.label, m.sample, gains[(size_t) m.sample]);
    }

    return exitCode;
}
