// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorInEachFormat.h"

#include "ClapAnyPlugin.h"
#include "Lv2AnyPlugin.h"
#include "Lv2Fixture.h"
#include "Vst3AnyPlugin.h"

#include "ClapEditorWindow.h"
#include "EditorHost.h"
#include "Lv2UiHost.h"

namespace formats
{
namespace
{
    struct Vst3Editor final : OpenEditor
    {
        explicit Vst3Editor (Display* display) : window (display) {}
        ~Vst3Editor() override { window.close(); }
        void idleFor (std::chrono::milliseconds duration) override { window.frame().runFor (duration); }

        vst3host::EditorWindow window;
    };

    struct ClapEditor final : OpenEditor
    {
        ClapEditor (Display* display, claphost::PluginInstance& instance) : window (display, instance, 1.0) {}
        void idleFor (std::chrono::milliseconds duration) override { window.instance.runMainLoop (duration); }

        claptest::ClapEditorWindow window;
    };

    struct Lv2Editor final : OpenEditor
    {
        Lv2Editor (Display* display, lv2host::PluginInstance& instance) : ui (display, lv2test::world(), lv2test::urids(), instance) {}
        ~Lv2Editor() override { ui.close(); }
        void idleFor (std::chrono::milliseconds duration) override { ui.idleFor (duration); }

        lv2host::UiHost ui;
    };
} // namespace

std::unique_ptr<OpenEditor> openEditor (anyhost::Plugin& plugin, Display* display, std::string& error)
{
    if (auto* vst3 = dynamic_cast<vst3host::AnyPlugin*> (&plugin))
    {
        auto editor = std::make_unique<Vst3Editor> (display);
        return editor->window.open (*vst3->instance().controller, error) ? std::move (editor) : nullptr;
    }

    if (auto* clap = dynamic_cast<claphost::AnyPlugin*> (&plugin))
    {
        auto editor = std::make_unique<ClapEditor> (display, clap->instance());

        if (editor->window.created && editor->window.shown)
            return editor;

        error = "the GUI extension did not create and show the editor";
        return nullptr;
    }

    if (auto* lv2 = dynamic_cast<lv2host::AnyPlugin*> (&plugin); lv2 != nullptr && lv2->instance() != nullptr)
    {
        auto editor = std::make_unique<Lv2Editor> (display, *lv2->instance());
        return editor->ui.open (error) ? std::move (editor) : nullptr;
    }

    error = "no editor host for this format";
    return nullptr;
}

} // namespace formats
