// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/ToviDrellAudioProcessorEditor.h"

/** What the snapshot tool, the tests and the benchmarks do to the editor that a host cannot:
    step its refresh by hand and set exactly what its meter and cursor show. */
struct EditorAccess
{
    /** One tick of the 30 Hz refresh, as the timer makes it. */
    static void tick (ToviDrellAudioProcessorEditor& editor) { editor.timerCallback(); }

    /** Shows a gain reduction and a cursor phase, as the refresh would after following them. */
    static void show (ToviDrellAudioProcessorEditor& editor, float gainReduction, float phase)
    {
        editor.smoothedGainReduction = gainReduction;
        editor.cursorPhase = phase;
        editor.repaint();
    }

    static float shownGainReduction (const ToviDrellAudioProcessorEditor& editor) { return editor.smoothedGainReduction; }
    static float cursorPhase (const ToviDrellAudioProcessorEditor& editor) { return editor.cursorPhase; }

    /** The Mix knob, found among the editor's children by its ID. */
    static juce::Slider& mixKnob (ToviDrellAudioProcessorEditor& editor)
    {
        return dynamic_cast<juce::Slider&> (*editor.findChildWithID (ToviDrellAudioProcessorEditor::mixKnobID));
    }
};
