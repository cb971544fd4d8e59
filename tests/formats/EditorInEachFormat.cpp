// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorInEachFormat.h"

#include "ClapAnyPlugin.h"
#include "Vst3AnyPlugin.h"

#if defined(_WIN32)
#include "Win32EditorHost.h"
#else
#include "ClapEditorWindow.h"
#include "EditorHost.h"
#include "X11Window.h"
#endif

#if TOVIDRELL_WITH_LV2
#include "Lv2AnyPlugin.h"
#include "Lv2Fixture.h"
#include "Lv2UiHost.h"
#endif

namespace formats
{
namespace
{
#if defined(_WIN32)
    // The host's GUI thread: its window messages, then the CLAP host's main loop, in turns.
    void serve (claphost::PluginInstance* clap, std::chrono::milliseconds duration)
    {
        // The deadline is fixed once, before the first turn, and tested only after a turn, so even
        // a duration of zero gives one pump and one main loop run.
        const auto end = std::chrono::steady_clock::now() + duration;

        do
        {
            vst3host::Win32EditorWindow::pump (std::chrono::milliseconds (1));

            // Null for a VST3 editor, which is served by window messages alone.
            if (clap != nullptr)
                clap->runMainLoop (std::chrono::milliseconds (1));
        } while (std::chrono::steady_clock::now() < end);
    }

    struct Vst3Editor final : OpenEditor
    {
        explicit Vst3Editor (Display*) {}
        // Closes while the window member still exists; members are destroyed only after this body.
        ~Vst3Editor() override { window.close(); }
        void idleFor (std::chrono::milliseconds duration) override { serve (nullptr, duration); }

        vst3host::Win32EditorWindow window;
    };

    // The editor through the GUI extension in a host window of its size, as a Windows CLAP host
    // embeds it, and destroyed with it.
    struct ClapEditor final : OpenEditor
    {
        ClapEditor (Display*, claphost::PluginInstance& instanceIn) : instance (instanceIn)
        {
            gui = instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);

            // The false asks for an embedded editor, not a floating one. Returning here leaves
            // created false, so the destructor makes no destroy call for a GUI that was never
            // created.
            if (gui == nullptr || ! gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false)
                || ! gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false))
                return;

            // Set before the steps that can still fail, so that a GUI without a size or a window
            // is destroyed all the same.
            created = true;
            uint32_t width = 0, height = 0;

            if (! gui->get_size (instance.plugin, &width, &height))
                return;

            window = vst3host::Win32EditorWindow::createHostWindow ((int) width, (int) height);
            clap_window parent {};
            parent.api = CLAP_WINDOW_API_WIN32;
            parent.win32 = window;
            // The order matters: no window means no set_parent, and show is called only once the
            // parent is accepted. If one step fails, shown stays false and openEditor gives up the
            // editor.
            shown = window != nullptr && gui->set_parent (instance.plugin, &parent) && gui->show (instance.plugin);
        }

        ~ClapEditor() override
        {
            // The GUI goes before its parent window, because DestroyWindow also destroys child
            // windows and would take the editor's own away while the plug-in still uses it.
            if (created)
                gui->destroy (instance.plugin);

            if (window != nullptr)
                DestroyWindow (window);

            // One last stretch of the loop handles messages and main-thread work left over from
            // closing. It calls into the instance, which must therefore outlive the editor.
            serve (&instance, std::chrono::milliseconds (20));
        }

        void idleFor (std::chrono::milliseconds duration) override { serve (&instance, duration); }

        claphost::PluginInstance& instance;
        const clap_plugin_gui* gui = nullptr;
        HWND window = nullptr;
        bool created = false, shown = false;
    };
#else
    struct Vst3Editor final : OpenEditor
    {
        explicit Vst3Editor (Display* display) : window (display) {}
        ~Vst3Editor() override { window.close(); }
        void idleFor (std::chrono::milliseconds duration) override { window.frame().runFor (duration); }

        vst3host::EditorWindow window;
    };

    struct ClapEditor final : OpenEditor
    {
        // The window member has already tried to create and show the editor when its two results
        // are copied here.
        ClapEditor (Display* display, claphost::PluginInstance& instance) : window (display, instance, 1.0), created (window.created), shown (window.shown) {}
        void idleFor (std::chrono::milliseconds duration) override { window.instance.runMainLoop (duration); }

        // Must stay declared ahead of the two flags: members are initialised in declaration order,
        // and the flags read from it.
        claptest::ClapEditorWindow window;
        const bool created, shown;
    };
#endif

#if TOVIDRELL_WITH_LV2
    struct Lv2Editor final : OpenEditor
    {
        Lv2Editor (Display* display, lv2host::PluginInstance& instance) : ui (display, lv2test::world(), lv2test::urids(), instance) {}
        ~Lv2Editor() override { ui.close(); }
        void idleFor (std::chrono::milliseconds duration) override { ui.idleFor (duration); }

        lv2host::UiHost ui;
    };
#endif
} // namespace

#if defined(_WIN32)
// Empty, yet it has to be a complete type before the destructor below, where unique_ptr needs to
// know how to delete it. Nothing allocates one here, so display() stays null.
struct EditorScreen::Connection
{
};

EditorScreen::EditorScreen() = default;
EditorScreen::~EditorScreen() = default;
bool EditorScreen::isOpen() const { return true; }
#else
struct EditorScreen::Connection
{
    x11host::DisplayConnection x11;
};

// The header declares owned before connection, so the connection object exists when its display is
// read. The raw pointer is borrowed and lasts as long as owned; a null one makes isOpen() false.
EditorScreen::EditorScreen() : owned (std::make_unique<Connection>()), connection (owned->x11.display) {}
EditorScreen::~EditorScreen() = default;
bool EditorScreen::isOpen() const { return connection != nullptr; }
#endif

std::unique_ptr<OpenEditor> openEditor (anyhost::Plugin& plugin, Display* display, std::string& error)
{
    if (auto* vst3 = dynamic_cast<vst3host::AnyPlugin*> (&plugin))
    {
        auto editor = std::make_unique<Vst3Editor> (display);
        // When open fails it is the one to fill in the error, and the local editor is destroyed on
        // return, closing its window.
        return editor->window.open (*vst3->instance().controller, error) ? std::move (editor) : nullptr;
    }

    if (auto* clap = dynamic_cast<claphost::AnyPlugin*> (&plugin))
    {
        auto editor = std::make_unique<ClapEditor> (display, clap->instance());

        if (editor->created && editor->shown)
            return editor;

        // The constructor reports only flags, so this one reason stands for a failure at whichever
        // step.
        error = "the GUI extension did not create and show the editor";
        return nullptr;
    }

#if TOVIDRELL_WITH_LV2
    // An LV2 adapter may have no instance yet, as before it is prepared; it then falls through to
    // the general error at the end.
    if (auto* lv2 = dynamic_cast<lv2host::AnyPlugin*> (&plugin); lv2 != nullptr && lv2->instance() != nullptr)
    {
        auto editor = std::make_unique<Lv2Editor> (display, *lv2->instance());
        return editor->ui.open (error) ? std::move (editor) : nullptr;
    }
#endif

    error = "no editor host for this format";
    return nullptr;
}

} // namespace formats
