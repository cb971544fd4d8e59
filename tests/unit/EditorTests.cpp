// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/EditorLayout.h"
#include "editor/EditorPainting.h"
#include "editor/FlatLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/ToviDrellAudioProcessorEditor.h"
#include "processor/DuckEnvelope.h"

#include "EditorAccess.h"
#include "OffscreenRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using inprocess::renderOffscreen;

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

struct EditorFixture : ::testing::Test
{
    ToviDrellAudioProcessor processor;
    ToviDrellAudioProcessorEditor editor { processor };
    EditorLayout layout = computeEditorLayout (500, 270);

    juce::Image show (float gainReduction, float phase)
    {
        EditorAccess::show (editor, gainReduction, phase);
        return renderOffscreen (editor);
    }

    juce::Rectangle<float> inner = envelopeInnerArea (layout.envelopeArea);
    float ix() const { return inner.getX(); }
    float iy() const { return inner.getY(); }
    float iw() const { return inner.getWidth(); }
    float ih() const { return inner.getHeight(); }
};
} // namespace

//==============================================================================
TEST (Palette, DerivedColoursRoundAlphaAndTruncateChannels)
{
    struct Case
    {
        juce::Colour derived;
        juce::uint32 argb;
    };
    const Case cases[] {
        { juce::Colours::white.withAlpha (0.1f), 0x1affffff },
        { juce::Colours::white.withAlpha (0.04f), 0x0affffff },
        { Palette::accentCyan.withAlpha (0.07f), 0x1200c8ff },
        { Palette::accentCyan.withAlpha (0.18f), 0x2e00c8ff },
        { Palette::accentCyan.withAlpha (0.4f), 0x6600c8ff },
        { Palette::accentCyan.withAlpha (0.13f), 0x2100c8ff },
        { Palette::accentCyan.withAlpha (0.02f), 0x0500c8ff },
        { juce::Colours::white.withAlpha (0.35f), 0x59ffffff },
        { Palette::panel.darker (0.15f), 0xff181e29 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.derived.getARGB(), c.argb) << std::hex << c.argb;

    for (auto base : { Palette::raised, Palette::well, Palette::panel })
        for (auto amount : { 0.05f, 0.15f, 0.2f, 0.3f })
        {
            EXPECT_EQ (base.brighter (amount).getAlpha(), 0xff);
            EXPECT_EQ (base.darker (amount).getAlpha(), 0xff);
        }
}

TEST (Palette, TenOpaqueColours)
{
    const juce::uint32 expected[] { 0xff141920, 0xff1c2330, 0xff253045, 0xff1a2232, 0xff2a3a50,
                                    0xff00aaff, 0xff00c8ff, 0xff2adf80, 0xffd8e2f0, 0xff7a8fa8 };
    const juce::Colour actual[] { Palette::background, Palette::panel, Palette::panelOutline, Palette::well, Palette::raised,
                                  Palette::accentBlue, Palette::accentCyan, Palette::accentGreen, Palette::textPrimary, Palette::textMuted };

    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ (actual[i].getARGB(), expected[i]) << i;
}

//==============================================================================
TEST (EditorLayout, At500By270)
{
    const auto l = computeEditorLayout (500, 270);
    EXPECT_EQ (l.panelArea, juce::Rectangle<float> (12.0f, 12.0f, 476.0f, 246.0f));
    EXPECT_EQ (l.contentTop, 74.0f);
    EXPECT_EQ (l.contentHeight, 150.0f);
    EXPECT_FLOAT_EQ (l.knobColumnWidth, 476.0f * 0.42f);
    EXPECT_EQ (l.knobDiameter, 110.0f);
    EXPECT_FLOAT_EQ (l.knobCentreX, 476.0f * 0.42f * 0.5f + 12.0f);
    EXPECT_LT (l.knobCentreX, 112.0f);
    EXPECT_EQ (l.knobCentreY, 129.0f);
    EXPECT_FLOAT_EQ (l.envelopeArea.getX(), 476.0f * 0.42f + 24.0f);
    EXPECT_EQ (l.envelopeArea.getY(), 74.0f);
    EXPECT_FLOAT_EQ (l.envelopeArea.getRight(), 484.0f);
    EXPECT_EQ (l.envelopeArea.getHeight(), 150.0f);
    EXPECT_EQ (l.meterArea, juce::Rectangle<float> (52.0f, 242.0f, 420.0f, 8.0f));
    EXPECT_EQ (l.mixLabelY, 192.0f);
    EXPECT_EQ (l.mixValueY, 209.0f);

    EXPECT_EQ (l.titleOrigin, juce::Point<int> (28, 26));
    EXPECT_EQ (l.titleRowHeight, 24);
    EXPECT_EQ (l.versionArea, juce::Rectangle<float> (28.0f, 12.0f, 444.0f, 52.0f));
    EXPECT_EQ (l.dividerY, 64.0f);
    EXPECT_EQ (l.dividerLeft, 28.0f);
    EXPECT_EQ (l.dividerRight, 472.0f);
    EXPECT_FLOAT_EQ (l.mixLabelArea.getX(), 476.0f * 0.42f * 0.5f - 38.0f);
    EXPECT_EQ (l.mixLabelArea.withX (0.0f), juce::Rectangle<float> (0.0f, 192.0f, 100.0f, 16.0f));
    EXPECT_EQ (l.mixValueArea.withX (0.0f), juce::Rectangle<float> (0.0f, 209.0f, 100.0f, 18.0f));
    EXPECT_EQ (l.meterLabelArea, juce::Rectangle<int> (24, 241, 28, 10));

    const auto inner = envelopeInnerArea (l.envelopeArea);
    EXPECT_FLOAT_EQ (inner.getX(), 476.0f * 0.42f + 38.0f);
    EXPECT_EQ (inner.getY(), 88.0f);
    EXPECT_FLOAT_EQ (inner.getRight(), 470.0f);
    EXPECT_EQ (inner.getHeight(), 122.0f);

    // Truncated, not rounded: a centre just below 112 still gives a left edge of 56.
    EXPECT_EQ (knobBoundsFor (l), juce::Rectangle<int> (56, 74, 110, 110));
}

TEST (EditorLayout, MeterSmoothingRisesFastAndFallsSlowly)
{
    struct Case
    {
        float from;
        float target;
        float afterOne;
        float afterTwo;
    };
    const Case cases[] { { 0.0f, 1.0f, 0.85f, 0.9775f }, { 1.0f, 0.0f, 0.9f, 0.81f }, { 0.4f, 0.4f, 0.4f, 0.4f } };

    for (const auto& c : cases)
    {
        const auto one = smoothGainReduction (c.from, c.target);
        EXPECT_FLOAT_EQ (one, c.afterOne);
        EXPECT_FLOAT_EQ (smoothGainReduction (one, c.target), c.afterTwo);
    }
}

TEST (EditorLayout, ReadoutRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] { { 12.5, "13%" }, { 0.4, "0%" }, { 100.0, "100%" }, { 99.5, "100%" }, { 37.4, "37%" }, { 0.0, "0%" } };

    for (const auto& c : cases)
        EXPECT_EQ (mixReadoutText (c.value), c.text);
}

TEST (KnobGeometry, PointerTravelsClockwiseThrough288Degrees)
{
    const auto start = juce::MathConstants<float>::pi * 1.2f;
    const auto end = juce::MathConstants<float>::pi * 2.8f;

    struct Case
    {
        float position;
        float dx;
        float dy;
    };
    const auto s = std::sin (start), c = std::cos (start);
    const Case cases[] { { 0.0f, s, -c }, { -0.5f, s, -c }, { 0.5f, 0.0f, -1.0f }, { 1.0f, -s, -c }, { 1.7f, -s, -c } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.position);
        const auto g = computeKnobGeometry (56, 74, 110, 110, k.position, start, end);
        EXPECT_EQ (g.body, juce::Rectangle<float> (60.0f, 78.0f, 102.0f, 102.0f));
        EXPECT_EQ (g.face, juce::Rectangle<float> (62.5f, 80.5f, 97.0f, 97.0f));
        EXPECT_EQ (g.centre, juce::Point<float> (111.0f, 129.0f));
        EXPECT_EQ (g.radius, 51.0f);
        EXPECT_NEAR (g.pointerStart.x, 111.0f + 15.3f * k.dx, 1.0e-3f);
        EXPECT_NEAR (g.pointerStart.y, 129.0f + 15.3f * k.dy, 1.0e-3f);
        EXPECT_NEAR (g.pointerEnd.x, 111.0f + 39.0f * k.dx, 1.0e-3f);
        EXPECT_NEAR (g.pointerEnd.y, 129.0f + 39.0f * k.dy, 1.0e-3f);
    }

    // A wide box gives an ellipse; the pointer length follows the width alone.
    const auto wide = computeKnobGeometry (0, 0, 208, 108, 0.5f, start, end);
    EXPECT_EQ (wide.centre, juce::Point<float> (104.0f, 54.0f));
    EXPECT_EQ (wide.radius, 100.0f);
    EXPECT_NEAR (wide.pointerEnd.y, 54.0f - 88.0f, 1.0e-3f);
}

TEST (FlatLookAndFeel, TooltipsHaveNoArea)
{
    FlatLookAndFeel lf;
    EXPECT_EQ (lf.getTooltipBounds ("", {}, {}), juce::Rectangle<int>());
    EXPECT_EQ (lf.getTooltipBounds ("Mix", { 300, 200 }, { 0, 0, 1920, 1080 }), juce::Rectangle<int>());
}

//==============================================================================
TEST_F (EditorFixture, IsAFixedWindowWithOneKnob)
{
    EXPECT_EQ (editor.getWidth(), 500);
    EXPECT_EQ (editor.getHeight(), 270);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (editor.getNumChildComponents(), 1);
    EXPECT_EQ (EditorAccess::mixKnob (editor).getBounds(), juce::Rectangle<int> (56, 74, 110, 110));
    EXPECT_EQ (EditorAccess::mixKnob (editor).getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (EditorAccess::mixKnob (editor).getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (&EditorAccess::mixKnob (editor).getLookAndFeel(), &editor.getLookAndFeel());
    EXPECT_NE (dynamic_cast<FlatLookAndFeel*> (&editor.getLookAndFeel()), nullptr);

    // Before its first tick: no meter fill and no cursor.
    EXPECT_EQ (EditorAccess::shownGainReduction (editor), 0.0f);
    EXPECT_EQ (EditorAccess::cursorPhase (editor), 1.0f);
}

TEST_F (EditorFixture, TimerFollowsThePublishedValues)
{
    processor.displayGainReduction.store (1.0f);
    processor.displayPhase.store (0.25f);
    EditorAccess::tick (editor);
    EXPECT_FLOAT_EQ (EditorAccess::shownGainReduction (editor), 0.85f);
    EXPECT_EQ (EditorAccess::cursorPhase (editor), 0.25f);
    EditorAccess::tick (editor);
    EXPECT_FLOAT_EQ (EditorAccess::shownGainReduction (editor), 0.9775f);
}

TEST_F (EditorFixture, GroundPanelAndDivider)
{
    const auto image = show (0.0f, 1.0f);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // outside the rounded corner
    EXPECT_EQ (image.getPixelAt (499, 269).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (250, 5), Palette::background);
    EXPECT_EQ (image.getPixelAt (6, 135), Palette::background);
    EXPECT_EQ (image.getPixelAt (200, 68), Palette::panel);
    EXPECT_EQ (image.getPixelAt (250, 63), Palette::panel);
    EXPECT_EQ (image.getPixelAt (28, 64), Palette::panelOutline);
    EXPECT_EQ (image.getPixelAt (250, 64), Palette::panelOutline);
    EXPECT_EQ (image.getPixelAt (471, 64), Palette::panelOutline);
    EXPECT_EQ (image.getPixelAt (20, 64), Palette::panel);
    EXPECT_EQ (image.getPixelAt (480, 64), Palette::panel);
    EXPECT_EQ (image.getPixelAt (300, 150).getAlpha(), 255);
}

TEST_F (EditorFixture, MeterFillReachesItsValue)
{
    const auto y = 246;
    const auto& m = layout.meterArea;

    struct Case
    {
        float gainReduction;
        int filledUpTo;
    };
    const Case cases[] { { -0.5f, -1 }, { 0.0f, -1 }, { 0.005f, -1 }, { 0.25f, 52 + 105 }, { 0.5f, 52 + 210 }, { 1.0f, 472 }, { 3.0f, 472 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainReduction);
        const auto image = show (c.gainReduction, 1.0f);

        if (c.filledUpTo < 0)
        {
            for (int x = static_cast<int> (m.getX()) + 6; x < static_cast<int> (m.getRight()) - 6; x += 7)
                ASSERT_EQ (image.getPixelAt (x, y), Palette::well) << x;

            continue;
        }

        EXPECT_LT (distance (image.getPixelAt (56, y), Palette::accentGreen), 140);
        EXPECT_NE (image.getPixelAt (c.filledUpTo - 6, y), Palette::well);

        if (static_cast<float> (c.filledUpTo + 6) < m.getRight() - 4.0f)
        {
            EXPECT_EQ (image.getPixelAt (c.filledUpTo + 6, y), Palette::well);
        }
    }

    // Just above the threshold a thin bar shows.
    EXPECT_NE (show (0.02f, 1.0f).getPixelAt (54, y), Palette::well);
}

TEST_F (EditorFixture, CursorAndMarkerFollowThePhase)
{
    struct Case
    {
        float phase;
        float markerY;
    };
    const Case cases[] { { 0.0f, 88.0f }, { 0.01f, 149.0f }, { 0.02f, 210.0f }, { 0.04f, 210.0f }, { 0.06f, 210.0f }, { 0.25f, 88.0f + 122.0f * duckEnvelopeShape (0.25f) }, { 0.5f, 97.3f }, { 0.75f, 88.0f + 122.0f * duckEnvelopeShape (0.75f) } };
    const auto reference = show (0.0f, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        const auto image = show (0.0f, c.phase);
        const auto cx = iw() * c.phase + ix();
        EXPECT_NEAR (88.0f + 122.0f * duckEnvelopeShape (c.phase), c.markerY, 0.05f);

        // The marker's cyan centre sits on the curve at the cursor.
        EXPECT_LT (distance (image.getPixelAt (juce::roundToInt (cx), juce::roundToInt (c.markerY)), Palette::accentCyan), 60);

        // The cursor line overshoots the inner area by 2 at the top and the bottom; the
        // curve lies at one edge at most, so the line lightens the box at the other.
        const auto x = juce::roundToInt (cx);
        const auto lightened = [&] (int y)
        { return image.getPixelAt (x, y).getBrightness() > reference.getPixelAt (x, y).getBrightness() + 0.1f; };
        EXPECT_TRUE (lightened (juce::roundToInt (iy() - 1.0f)) || lightened (juce::roundToInt (iy() + ih() + 1.0f)));
    }
}

TEST_F (EditorFixture, NoCursorAtTheEndOfTheBeatOrForNonsense)
{
    const auto reference = show (0.0f, 1.0f);

    for (auto phase : { 0.999f, 1.0f, 2.0f, std::nanf ("") })
    {
        SCOPED_TRACE (phase);
        const auto image = show (0.0f, phase);

        for (int y = 70; y < 230; y += 2)
            for (int x = 220; x < 490; x += 2)
                ASSERT_EQ (image.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << "," << y;
    }

    // Just below the threshold the cursor appears.
    const auto image = show (0.0f, 0.998f);
    const auto cx = juce::roundToInt (iw() * 0.998f + ix());
    EXPECT_NE (image.getPixelAt (cx, juce::roundToInt (iy() + ih() + 1.0f)), reference.getPixelAt (cx, juce::roundToInt (iy() + ih() + 1.0f)));
}

TEST_F (EditorFixture, KnobPointerFollowsTheValue)
{
    auto& knob = EditorAccess::mixKnob (editor);
    const auto start = juce::MathConstants<float>::pi * 1.2f;

    struct Case
    {
        double value;
        float angle;
    };
    const Case cases[] { { 0.0, start }, { 50.0, juce::MathConstants<float>::twoPi }, { 100.0, juce::MathConstants<float>::pi * 2.8f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value, juce::sendNotificationSync);
        const auto image = renderOffscreen (editor);

        const juce::Point<float> centre (111.0f, 129.0f);
        const juce::Point<float> along (std::sin (c.angle), -std::cos (c.angle));
        const auto onPointer = (centre + along * 36.0f).roundToInt();
        const auto opposite = (centre - along * 36.0f).roundToInt();

        EXPECT_LT (distance (image.getPixelAt (onPointer.x, onPointer.y), Palette::accentCyan), 80);
        EXPECT_GT (distance (image.getPixelAt (opposite.x, opposite.y), Palette::accentCyan), 200);
    }
}

TEST_F (EditorFixture, ReadoutShowsTheRoundedValue)
{
    auto& knob = EditorAccess::mixKnob (editor);
    const juce::Rectangle<int> box (61, 209, 100, 18);

    auto readout = [&] (double value)
    {
        knob.setValue (value, juce::sendNotificationSync);
        return renderOffscreen (editor).getClippedImage (box).createCopy();
    };

    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    const auto thirteen = readout (13.0);
    EXPECT_TRUE (same (readout (12.5), thirteen));
    EXPECT_FALSE (same (readout (12.4), thirteen));

    // The text is drawn in the primary text colour inside its box.
    auto foundText = false;

    for (int y = 0; y < thirteen.getHeight(); ++y)
        for (int x = 0; x < thirteen.getWidth(); ++x)
            foundText = foundText || distance (thirteen.getPixelAt (x, y), Palette::textPrimary) < 40;

    EXPECT_TRUE (foundText);
}

TEST_F (EditorFixture, KnobAndParameterStayInStep)
{
    juce::RangedAudioParameter* mix = &processor.mixParameter;
    auto& knob = EditorAccess::mixKnob (editor);

    knob.setValue (25.0, juce::sendNotificationSync);
    EXPECT_NEAR (mix->getValue(), 0.25f, 1.0e-6f);

    mix->setValueNotifyingHost (0.8f);
    EXPECT_NEAR (knob.getValue(), 80.0, 1.0e-4);

    // Double-click returns to the parameter's default.
    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 100.0);
}

//==============================================================================
TEST (EditorLifecycle, OpensAndClosesWhileAudioRuns)
{
    ToviDrellAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (running.load())
            processor.processBlock (buffer, midi); });

    for (int i = 0; i < 60; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EditorAccess::tick (dynamic_cast<ToviDrellAudioProcessorEditor&> (*editor));
        renderOffscreen (*editor);
    }

    running = false;
    audio.join();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
