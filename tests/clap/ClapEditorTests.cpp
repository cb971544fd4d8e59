// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP's editor through the GUI extension, embedded in a host's X11 window while audio runs
// on the host's audio thread: at the host's scale, driven by the host's file descriptors where
// it serves them and by the plug-in's own thread where it does not.

#include "ClapFixture.h"
#include "Vst3Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "ClapEditorWindow.h"
#include "WindowChecks.h"

#include <cmath>
#include <mutex>

namespace claptest
{
namespace
{
    using namespace std::chrono_literals;
    using namespace windowcheck;

    /** What the host's audio thread hears back from the plug-in: gestures and values. */
    struct ReceivedEvents
    {
        void take (const claphost::OutputEvents& out)
        {
            const auto received = out.received();
            const std::lock_guard<std::mutex> guard (lock);
            events.insert (events.end(), received.begin(), received.end());
        }

        std::vector<claphost::AnyEvent> copy()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return events;
        }

        void clear()
        {
            const std::lock_guard<std::mutex> guard (lock);
            events.clear();
        }

        std::mutex lock;
        std::vector<claphost::AnyEvent> events;
    };

    void opensFollowsAudioAndTakesADrag (HostOptions options)
    {
        const bool hostDriven = options.posixFdSupport;
        x11host::DisplayConnection x11;
        ASSERT_NE (x11.display, nullptr) << "the editor needs an X display (the test script starts one)";

        auto instance = createInstance (options);
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->prepare (48000.0, 512));

        // Audio runs on the host's audio thread: first playing, then stopped. Host changes of Mix
        // arrive as events in a block.
        std::atomic<bool> playing { true };
        std::atomic<double> hostMix { -1.0 };
        ReceivedEvents received;
        std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
        Transport transport;
        claphost::InputEvents events;
        events.reserve (4);
        claphost::OutputEvents out;
        AudioThread audio ([&]
                           {
                               transport.playing = playing.load();
                               events.clear();
                               if (const auto mix = hostMix.exchange (-1.0); mix >= 0.0)
                                   events.addParamValue (mixId(), mix);
                               instance->process (buffer, nullptr, 512, transport, &events, &out);
                               received.take (out);
                               out.clear();
                               if (transport.playing)
                                   transport.quarterNotes += 512.0 / 24000.0; });

        const auto runFor = [&] (std::chrono::milliseconds duration)
        {
            if (hostDriven)
                instance->runMainLoop (duration);
            else
                std::this_thread::sleep_for (duration);
        };

        for (const auto scale : { 1.0, 1.5, 2.0 })
        {
            SCOPED_TRACE ("scale " + std::to_string (scale));
            ClapEditorWindow editor (x11.display, *instance, scale);
            ASSERT_TRUE (editor.shown);
            EXPECT_EQ (editor.width, (uint32_t) std::lround (500 * scale));
            EXPECT_EQ (editor.height, (uint32_t) std::lround (270 * scale));
            const int w = (int) editor.width, h = (int) editor.height;
            const auto at = [scale] (int x)
            { return (int) std::lround (x * scale); };

            runFor (600ms);
            EXPECT_EQ (! instance->services.fds.empty(), hostDriven) << "the host serves the plug-in's descriptors while its editor is open";
            EXPECT_TRUE (instance->services.timers.empty()) << "nothing polls";

            const auto capture = [&]
            { return editor.window->capture (w, h); };
            const auto reference = offscreenRender (100.0, 1.0f, 0.0f, (float) scale);
            ASSERT_EQ (reference.width, w);

            // Playing: the cursor and the meter move. Stopped and settled: the rest state.
            playing = true;
            EXPECT_TRUE (differsWithin (runFor, capture, reference, at (224), at (74), at (484), at (250), 10000ms));
            playing = false;
            EXPECT_TRUE (showsWithin (runFor, capture, reference, 0, 0, w, h, 20000ms))
                << agreement (reference, capture(), 0, 0, w, h) * 100.0 << " % alike";

            // A host change of Mix moves the knob and the read-out.
            hostMix = 0.3;
            const auto atThirty = offscreenRender (30.0, 1.0f, 0.0f, (float) scale);
            EXPECT_TRUE (showsWithin (runFor, capture, atThirty, at (40), at (60), at (200), at (230), 5000ms))
                << agreement (atThirty, capture(), at (40), at (60), at (200), at (230)) * 100.0 << " % alike";

            // Dragging the knob upwards raises Mix inside one gesture, which the host hears.
            received.clear();
            const auto pluginWindow = childOf (x11.display, editor.window->id());
            ASSERT_NE (pluginWindow, 0u);
            dragVertically (x11.display, pluginWindow, at (111), at (129), at (49), runFor);

            auto heard = received.copy();
            const auto gestureEnded = [&]
            { return ! heard.empty() && heard.back().header.type == CLAP_EVENT_PARAM_GESTURE_END; };

            for (auto waited = 0ms; waited < 5000ms && ! gestureEnded(); waited += 50ms)
            {
                runFor (50ms);
                heard = received.copy();
            }

            ASSERT_FALSE (heard.empty());
            EXPECT_EQ (heard.front().header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
            EXPECT_EQ (heard.front().paramGesture.param_id, mixId());
            EXPECT_TRUE (gestureEnded());
            double last = -1.0;
            for (const auto& e : heard)
                if (e.header.type == CLAP_EVENT_PARAM_VALUE && e.paramValue.param_id == mixId())
                    last = e.paramValue.value;
            EXPECT_GT (last, 0.3);
            EXPECT_DOUBLE_EQ (instance->parameterValue (mixId()), last);

            hostMix = 1.0;
            runFor (200ms);
        }

        // Closed: the host serves nothing more for it.
        EXPECT_TRUE (instance->services.fds.empty());
        EXPECT_TRUE (instance->services.timers.empty());
        EXPECT_EQ (instance->services.misplacedCalls.load(), 0) << "the plug-in called the host's main-thread services from another thread";

        audio.stop();
        EXPECT_GT (audio.blocks(), 100);
        ::testing::Test::RecordProperty ("XErrors", x11host::HostWindow::xErrorCount());
    }
} // namespace

TEST (ClapEditor, InAHostThatServesDescriptorsAndTimers)
{
    opensFollowsAudioAndTakesADrag ({ true, true });
}

TEST (ClapEditor, InAHostThatServesNeither)
{
    opensFollowsAudioAndTakesADrag ({ false, false });
}

TEST (ClapEditor, OpensAndClosesAgainAndAgainWhileAudioRuns)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr);
    auto first = preparedInstance();
    auto second = preparedInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
    AudioThread audio ([&]
                       {
                           first->process (buffer, nullptr, 512, Transport {});
                           second->process (buffer, nullptr, 512, Transport {}); });

    // Two editors at once, closed in either order, then each alone.
    for (int cycle = 0; cycle < 12; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto a = std::make_unique<ClapEditorWindow> (x11.display, *first, 1.0);
        auto b = cycle % 3 == 0 ? nullptr : std::make_unique<ClapEditorWindow> (x11.display, *second, 1.0);
        ASSERT_TRUE (a->shown);
        first->runMainLoop (30ms);

        if (cycle % 2 == 0)
            a.reset();
        else
            b.reset();

        if (b != nullptr)
            second->runMainLoop (30ms);
    }

    EXPECT_TRUE (first->services.fds.empty());
    EXPECT_TRUE (second->services.fds.empty());
    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
}

} // namespace claptest
