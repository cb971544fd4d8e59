// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The processor's editor in a window a CLAP host gives it, at the host's scale. Every call
    needs the framework's message thread or its lock.
*/
class ClapEditor final
{
public:
    explicit ClapEditor (juce::AudioProcessor& processor);
    ~ClapEditor();

    bool isValid() const noexcept;

    /** The size the host's window must have, in its pixels. */
    juce::Rectangle<int> physicalSize() const;

    void setHostScale (float scale);
    void attachTo (void* nativeParent);
    void setShown (bool shown);

private:
    class Window;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditor)
};
