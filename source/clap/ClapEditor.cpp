// SPDX-License-Identifier: AGPL-3.0-or-later
// The scale helpers ask Windows for a window's DPI.
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1

#include "ClapEditor.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/detail/juce_PluginScaleFactorUtilities.h>

/** The component the host's window holds, around the editor, as the framework's own clients
    embed theirs. */
class ClapEditor::Window final : public juce::Component,
                                 private juce::detail::PluginScaleFactorManagerListener
{
public:
    explicit Window (juce::AudioProcessor& processorIn)
        : processor (processorIn),
          editor (processor.createEditorAndMakeActive())
    {
        // A processor may give no editor. The object then stays an empty shell that hasEditor()
        // reports, and the destructor has nothing to undo.
        if (editor == nullptr)
            return;

        scaleManager.addListener (*this);
        scaleManager.startObserving (*this);
        const auto bounds = editorBounds();
        // The window takes the editor's size before a scale or a parent is set, so physicalSize()
        // can answer before attachTo() is called.
        setSize (bounds.getWidth(), bounds.getHeight());
        addAndMakeVisible (*editor);
        setOpaque (true);
    }

    ~Window() override
    {
        if (editor == nullptr)
            return;

        // Teardown runs in reverse: the native window goes first, then the scale callbacks stop,
        // so neither can reach an editor that is gone. The processor is told while the editor
        // still exists, because it keeps a pointer to its active editor.
        removeFromDesktop();
        scaleManager.stopObserving (*this);
        scaleManager.removeListener (*this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    bool hasEditor() const noexcept { return editor != nullptr; }

    juce::Rectangle<int> physicalSize() const { return scaleManager.convertToHostBounds (getLocalBounds().toFloat()); }

    void setHostScale (float scale) { scaleManager.setHostScale (scale); }

    void attachTo (void* nativeParent)
    {
        // Hiding and leaving the desktop first lets a second call move the window to another
        // parent. It is shown again once the new native window is set up.
        setVisible (false);
        removeFromDesktop();
        // The flags the framework's own clients give their editors' windows.
        addToDesktop (editor->wantsLayerBackedView() ? 0 : juce::ComponentPeer::windowRequiresSynchronousCoreGraphicsRendering, nativeParent);

        if (auto* peer = getPeer())
            peer->setWindowsCanUseMultiTouch (editor->usesWindowsMultiTouch());

        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    // The editor's bounds in this component's coordinates, so a transform on the editor, such as a
    // scale, counts towards the size.
    juce::Rectangle<int> editorBounds() const { return getLocalArea (editor.get(), editor->getLocalBounds()); }

    // After a scale change the component is resized first; the peer then carries the new bounds to
    // the native window.
    void peerBoundsDidUpdate() override
    {
        const auto bounds = editorBounds();
        setSize (bounds.getWidth(), bounds.getHeight());

        if (auto* peer = getPeer())
            peer->updateBounds();
    }

    // When the editor changes its own size or transform, the window around it follows.
    void childBoundsChanged (juce::Component*) override
    {
        const auto bounds = editorBounds();
        setSize (bounds.getWidth(), bounds.getHeight());
    }

    juce::AudioProcessor& processor;
    juce::detail::PluginScaleFactorManager scaleManager;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};

//==============================================================================
ClapEditor::ClapEditor (juce::AudioProcessor& processor) : window (std::make_unique<Window> (processor)) {}
ClapEditor::~ClapEditor() = default;

bool ClapEditor::isValid() const noexcept { return window->hasEditor(); }
juce::Rectangle<int> ClapEditor::physicalSize() const { return window->physicalSize(); }

void ClapEditor::setHostScale (float scale) { window->setHostScale (scale); }

void ClapEditor::attachTo (void* nativeParent) { window->attachTo (nativeParent); }
void ClapEditor::setShown (bool shown) { window->setVisible (shown); }
