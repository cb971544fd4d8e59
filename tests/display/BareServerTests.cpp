// SPDX-License-Identifier: AGPL-3.0-or-later
// Each format's editor opened and closed again and again on an X server that no window manager,
// nor any other client, has told of its atoms, as a headless host's or a validator's server is.
// bare-server.sh runs each test on a server of its own, behind xtrace, and fails on any error
// the server sends any client: the editor must ask about no atom that does not exist.
#include "ClapFixture.h"
#include "HostFixture.h"
#include "Lv2Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "ClapEditorWindow.h"
#include "EditorHost.h"
#include "Lv2UiHost.h"

#include <X11/Xlib.h>

#include <chrono>

namespace
{
using namespace std::chrono_literals;
constexpr int cycles = 10;

/** The atoms a window manager makes, which the editor must never name while they do not exist. */
void expectABareServer (Display* display)
{
    for (const auto* name : { "WM_PROTOCOLS", "WM_STATE", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS" })
        EXPECT_EQ (XInternAtom (display, name, True), 0u) << name << " exists: the server is not bare";
}
} // namespace

TEST (BareServer, Vst3EditorOpensAndClosesWithoutAnXError)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr);
    expectABareServer (x11.display);

    auto plugin = hosttest::preparedInstance();
    ASSERT_NE (plugin, nullptr);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        vst3host::EditorWindow window (x11.display);
        std::string error;
        ASSERT_TRUE (window.open (*plugin->controller, error)) << error;
        window.frame().runFor (50ms);
        window.close();
    }

    EXPECT_EQ (x11host::HostWindow::xErrorCount(), 0);
}

TEST (BareServer, Lv2UiOpensAndClosesWithoutAnXError)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr);
    expectABareServer (x11.display);

    auto plugin = lv2test::createInstance();
    ASSERT_NE (plugin, nullptr);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        lv2host::UiHost ui (x11.display, lv2test::world(), lv2test::urids(), *plugin);
        std::string error;
        ASSERT_TRUE (ui.open (error)) << error;
        ui.idleFor (50ms);
        ui.close();
    }

    EXPECT_EQ (x11host::HostWindow::xErrorCount(), 0);
}

TEST (BareServer, ClapEditorOpensAndClosesWithoutAnXError)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr);
    expectABareServer (x11.display);

    auto instance = claptest::preparedInstance();
    ASSERT_NE (instance, nullptr);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        claptest::ClapEditorWindow editor (x11.display, *instance, 1.0);
        ASSERT_TRUE (editor.shown);
        instance->runMainLoop (50ms);
    }

    EXPECT_EQ (x11host::HostWindow::xErrorCount(), 0);
}
