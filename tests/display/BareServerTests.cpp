// SPDX-License-Identifier: AGPL-3.0-or-later
// Each format's editor opened and closed again and again on an X server that no window manager,
// nor any other client, has told of its atoms, as a headless host's or a validator's server is.
// bare-server.sh runs each test on a server of its own, behind xtrace, and fails on any error
// the server sends any client but those of the shared-memory extension that the tracer itself
// brings about: the editor must ask about no atom that does not exist.
#include "ClapFixture.h"
#include "Vst3Fixture.h"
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

/** A connection to a server that no window manager ever ran on, checked before any plug-in is made:
    the framework makes the atoms a window sets when it first opens the display. */
class BareServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (x11.display, nullptr);

        for (const auto* name : { "WM_PROTOCOLS", "WM_STATE", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS" })
            ASSERT_EQ (XInternAtom (x11.display, name, True), 0u) << name << " exists: the server is not bare";
    }

    /** Opens and closes an editor again and again with no X error; the callable does it once and
        says whether it opened. */
    template <typename OpenAndClose>
    void openAndCloseAgainAndAgain (OpenAndClose&& openAndClose)
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
            ASSERT_TRUE (openAndClose (x11.display)) << "cycle " << cycle;

        // bare-server.sh reads every error the server sent any client; here the host's own count.
        EXPECT_EQ (x11host::HostWindow::xErrorCount (BadAtom), 0);
    }

    x11host::DisplayConnection x11;
};
} // namespace

TEST_F (BareServer, Vst3EditorOpensAndClosesWithoutAnXError)
{
    auto plugin = vst3test::preparedInstance();
    ASSERT_NE (plugin, nullptr);

    openAndCloseAgainAndAgain ([&] (Display* display)
    {
        vst3host::EditorWindow window (display);
        std::string error;

        if (! window.open (*plugin->controller, error))
            return false;

        window.frame().runFor (50ms);
        window.close();
        return true;
    });
}

TEST_F (BareServer, Lv2UiOpensAndClosesWithoutAnXError)
{
    auto plugin = lv2test::createInstance();
    ASSERT_NE (plugin, nullptr);

    openAndCloseAgainAndAgain ([&] (Display* display)
    {
        lv2host::UiHost ui (display, lv2test::world(), lv2test::urids(), *plugin);
        std::string error;

        if (! ui.open (error))
            return false;

        ui.idleFor (50ms);
        ui.close();
        return true;
    });
}

TEST_F (BareServer, ClapEditorOpensAndClosesWithoutAnXError)
{
    auto instance = claptest::preparedInstance();
    ASSERT_NE (instance, nullptr);

    openAndCloseAgainAndAgain ([&] (Display* display)
    {
        claptest::ClapEditorWindow editor (display, *instance, 1.0);
        instance->runMainLoop (50ms);
        return editor.shown;
    });
}
