// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThread.h"
#include "Vst3Fixture.h"

#include "Win32EditorHost.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace vst3test
{
namespace
{
    using namespace std::chrono_literals;

    /** The capture in the snapshot tool's raw form (width, height, then 0xAARRGGBB, little-endian),
        for the comparison with the Linux editor's offscreen render (editor-picture.py). */
    void save (const std::vector<uint32_t>& pixels, int width, int height, const std::string& name)
    {
        std::ofstream out (std::string (TOVIDRELL_CAPTURE_DIR) + "/" + name, std::ios::binary);
        const int32_t size[] { width, height };
        out.write (reinterpret_cast<const char*> (size), sizeof (size));

        for (const auto pixel : pixels)
        {
            const auto argb = pixel | 0xff000000u;
            out.write (reinterpret_cast<const char*> (&argb), sizeof (argb));
        }
    }

    int channelDistance (uint32_t a, uint32_t b)
    {
        auto most = 0;

        for (const auto shift : { 0, 8, 16 })
            most = std::max (most, std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)));

        return most;
    }
} // namespace

// The editor in a Windows host's window, as the screen shows it: at the host's scale of 1 and 2,
// the size it asks for, and a picture of the product's colours where the Linux editor has them
// (editor-picture.py compares the two by the colours of their regions).
TEST (EditorInAWindowsHost, OpensInAHostWindowAtTheHostsScaleAndDraws)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto scale : { 1, 2 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        vst3host::Win32EditorWindow window;
        std::string error;
        ASSERT_TRUE (window.open (*plugin->controller, error, scale)) << error;
        EXPECT_EQ (window.viewSize().getWidth(), 500 * scale);
        EXPECT_EQ (window.viewSize().getHeight(), 270 * scale);

        // The window background, a corner away from every control, in the editor's own colour.
        const auto background = 0x141920u;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        const auto corner = [&]
        { return pixels.empty() ? 0u : pixels[(size_t) (4 * scale * width + 4 * scale)]; };

        for (auto waited = 0ms; waited < 10000ms; waited += 100ms)
        {
            vst3host::Win32EditorWindow::pump (100ms);
            pixels = window.capture (width, height);

            if (waited >= 1000ms && channelDistance (corner(), background) <= 2)
                break;
        }

        ASSERT_EQ (width, 500 * scale);
        ASSERT_EQ (height, 270 * scale);
        EXPECT_LE (channelDistance (corner(), background), 2) << std::hex << "the window shows " << corner();
        save (pixels, width, height, "editor-at-" + std::to_string (scale) + ".raw");
        window.close();
    }
}

TEST (EditorInAWindowsHost, ClosesAndOpensAgainWhileTheAudioRuns)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);
    std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
    Transport transport;
    transport.playing = true;
    windowcheck::AudioThread audio ([&]
                                    {
                                        plugin->process (buffer, nullptr, 512, transport);
                                        transport.quarterNotes += 512.0 / 24000.0;
                                    });

    for (int round = 0; round < 3; ++round)
    {
        vst3host::Win32EditorWindow window;
        std::string error;
        ASSERT_TRUE (window.open (*plugin->controller, error)) << error << ", round " << round;
        vst3host::Win32EditorWindow::pump (400ms);
        EXPECT_EQ (window.viewSize().getWidth(), 500);
        window.close();
        vst3host::Win32EditorWindow::pump (100ms);
    }

    EXPECT_GT (audio.blocks(), 50);
}

} // namespace vst3test
