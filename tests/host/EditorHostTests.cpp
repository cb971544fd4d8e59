#include "HostFixture.h"

// After the test framework: Xlib defines macros such as None.
#include "EditorHost.h"

#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

namespace hosttest
{
namespace
{
    using namespace std::chrono_literals;

    struct Picture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> argb;
    };

    /** The editor rendered offscreen by the project's snapshot tool for the same state. */
    Picture offscreenRender (double mix, float phase, float gainReduction)
    {
        const std::string raw = testing::TempDir() + "tovidrell-editor.raw";
        const auto command = std::string (TOVIDRELL_SNAPSHOT_TOOL) + " --mix " + std::to_string (mix)
                             + " --phase " + std::to_string (phase) + " --gr " + std::to_string (gainReduction) + " --raw " + raw;
        Picture p;

        if (std::system (command.c_str()) != 0)
            return p;

        std::ifstream in (raw, std::ios::binary);
        auto readWord = [&]
        {
            unsigned char b[4] {};
            in.read (reinterpret_cast<char*> (b), 4);
            return (uint32_t (b[3]) << 24) | (uint32_t (b[2]) << 16) | (uint32_t (b[1]) << 8) | uint32_t (b[0]);
        };

        p.width = static_cast<int> (readWord());
        p.height = static_cast<int> (readWord());

        if (p.width != 500 || p.height != 270)
            return p;

        p.argb.resize (static_cast<size_t> (p.width * p.height));

        for (auto& px : p.argb)
            px = readWord();

        return p;
    }

    /** Share of the opaque offscreen pixels that the window shows alike (each channel within 2). */
    double agreement (const Picture& offscreen, const std::vector<uint32_t>& window, int x0, int y0, int x1, int y1)
    {
        long compared = 0, alike = 0;

        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const auto a = offscreen.argb[(size_t) (y * offscreen.width + x)];

                if ((a >> 24) != 0xff)
                    continue;

                const auto b = window[(size_t) (y * offscreen.width + x)];
                ++compared;
                auto close = true;

                for (int shift : { 0, 8, 16 })
                    close = close && std::abs (int ((a >> shift) & 0xff) - int ((b >> shift) & 0xff)) <= 2;

                alike += close ? 1 : 0;
            }

        return compared > 0 ? double (alike) / double (compared) : 0.0;
    }

    /** The plug-in's own window inside the host's. */
    Window childOf (Display* display, Window parent)
    {
        Window root = 0, parentOut = 0, *children = nullptr;
        unsigned int count = 0;
        Window result = 0;

        if (XQueryTree (display, parent, &root, &parentOut, &children, &count) && count > 0)
            result = children[0];

        if (children != nullptr)
            XFree (children);

        return result;
    }

    Window topLevelNamed (Display* display, const std::string& title)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count);

        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;

            if (XFetchName (display, children[i], &name) && name != nullptr)
            {
                if (title == name)
                    found = children[i];

                XFree (name);
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** A button press or release, or a motion with the button held, sent to the plug-in's window. */
    void sendPointer (Display* display, Window w, int type, int x, int y)
    {
        // Button and motion events share their leading fields, including where they are.
        XEvent e {};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow (display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.x_root = x;
        e.xbutton.y_root = y;
        e.xbutton.same_screen = True;
        e.xbutton.time = CurrentTime;
        e.xbutton.state = type == ButtonPress ? 0 : Button1Mask;

        if (type != MotionNotify)
            e.xbutton.button = Button1;

        const long mask = type == ButtonPress     ? ButtonPressMask
                          : type == ButtonRelease ? ButtonReleaseMask
                                                  : PointerMotionMask | ButtonMotionMask;
        XSendEvent (display, w, True, mask, &e);
        XFlush (display);
    }
} // namespace

TEST (EditorInAHost, OpensFollowsAudioMatchesTheOffscreenRenderAndCloses)
{
    x11host::DisplayConnection x11;

    ASSERT_NE (x11.display, nullptr) << "the editor needs an X display (the test script starts one)";

    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // Audio runs on its own thread, as in a host: first playing, then stopped.
    std::atomic<bool> running { true }, playing { true };
    std::atomic<long> blocks { 0 };
    std::thread audio;
    struct Joiner
    {
        std::atomic<bool>& running;
        std::thread& thread;
        ~Joiner()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }
    } joiner { running, audio };

    audio = std::thread ([&]
                         {
        std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
        Transport transport;

        while (running.load())
        {
            transport.playing = playing.load();
            plugin->process (buffer, nullptr, 512, transport);

            if (transport.playing)
                transport.ppqPosition += 512.0 / 24000.0;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (10667));
        } });

    {
        vst3host::EditorWindow window (x11.display);
        std::string error;
        ASSERT_TRUE (window.open (*plugin->controller, error)) << error;
        EXPECT_EQ (window.viewSize().getWidth(), 500);
        EXPECT_EQ (window.viewSize().getHeight(), 270);

        // The plug-in services its events through the host's run loop.
        window.frame().runFor (600ms);
        EXPECT_GT (window.frame().numEventHandlers(), 0u);

        int w = 0, h = 0;
        window.capture (w, h);
        ASSERT_EQ (w, 500);
        ASSERT_EQ (h, 270);

        // The offscreen render of the rest state: no cursor, no meter fill. The run loop keeps
        // going until the window shows what is expected, so a loaded machine only makes it slower.
        const auto reference = offscreenRender (100.0, 1.0f, 0.0f);
        ASSERT_EQ (reference.width, 500);

        const auto showsWithin = [&] (const Picture& expected, int x0, int y0, int x1, int y1, std::chrono::milliseconds limit)
        {
            for (auto waited = 0ms; waited < limit; waited += 100ms)
            {
                window.frame().runFor (100ms);

                if (agreement (expected, window.capture (w, h), x0, y0, x1, y1) > 0.995)
                    return true;
            }

            return false;
        };

        // While playing, the cursor and the meter fill make the picture differ from the rest state.
        auto differedWhilePlaying = false;

        for (auto waited = 0ms; waited < 10000ms && ! differedWhilePlaying; waited += 100ms)
        {
            window.frame().runFor (100ms);
            differedWhilePlaying = agreement (reference, window.capture (w, h), 224, 74, 484, 250) < 0.99;
        }

        EXPECT_TRUE (differedWhilePlaying);

        // Once the transport stops and the meter has settled, the window shows the rest state.
        playing = false;
        EXPECT_TRUE (showsWithin (reference, 0, 0, 500, 270, 20000ms));

        // A host change of Mix moves the knob and the read-out.
        const auto mixId = ID::vst3::mix;
        const auto at30 = offscreenRender (30.0, 1.0f, 0.0f);
        plugin->controller->setParamNormalized (mixId, 0.3);
        EXPECT_TRUE (showsWithin (at30, 40, 60, 200, 230, 5000ms));
        EXPECT_LT (agreement (reference, window.capture (w, h), 40, 60, 200, 230), 0.99);

        // Dragging the knob upwards raises Mix as the host sees it, inside one gesture.
        plugin->handler->edits.clear();
        const auto pluginWindow = childOf (x11.display, topLevelNamed (x11.display, "ToviDrell host"));
        ASSERT_NE (pluginWindow, 0u);
        sendPointer (x11.display, pluginWindow, ButtonPress, 111, 129);
        window.frame().runFor (50ms);

        for (int step = 1; step <= 10; ++step)
        {
            sendPointer (x11.display, pluginWindow, MotionNotify, 111, 129 - step * 8);
            window.frame().runFor (15ms);
        }

        sendPointer (x11.display, pluginWindow, ButtonRelease, 111, 49);

        const auto& edits = plugin->handler->edits;

        for (auto waited = 0ms; waited < 5000ms && (edits.empty() || edits.back().kind != 'e'); waited += 50ms)
            window.frame().runFor (50ms);

        ASSERT_FALSE (edits.empty());
        EXPECT_EQ (edits.front().kind, 'b');
        EXPECT_EQ (edits.back().kind, 'e');
        EXPECT_EQ (edits.front().id, mixId);
        EXPECT_GT (plugin->controller->getParamNormalized (mixId), 0.3);

        window.close();
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    RecordProperty ("XErrors", vst3host::EditorWindow::xErrorCount());
}

} // namespace hosttest
