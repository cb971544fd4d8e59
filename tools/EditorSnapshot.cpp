// SPDX-License-Identifier: AGPL-3.0-or-later
// Renders the editor offscreen for a given Mix, beat phase and gain reduction,
// and writes it as a PNG (and, for the host tests, as raw ARGB words).
//
//   tovidrell-snapshot --mix 75 --phase 0.3 --gr 0.6 [--scale 2] --png docs/editor.png [--raw file]

#include "EditorAccess.h"

#include "OffscreenRender.h"

#include <cstdio>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args (argv + 1, argc - 1);

    // Gives the argument that follows the first occurrence of name, or the fallback when the name
    // is absent or is the last argument.
    const auto option = [&] (const juce::String& name, const juce::String& fallback)
    {
        const auto i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };

    const auto mix = option ("--mix", "100").getFloatValue();
    const auto phase = option ("--phase", "1").getFloatValue();
    const auto gainReduction = option ("--gr", "0").getFloatValue();
    const auto scale = option ("--scale", "1").getFloatValue();
    const auto pngPath = option ("--png", "");
    const auto rawPath = option ("--raw", "");

    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // rejected too. Text that is not a number reads as 0 and is also turned away.
    if ((pngPath.isEmpty() && rawPath.isEmpty()) || ! (scale >= 0.5f && scale <= 4.0f))
    {
        std::fprintf (stderr, "usage: tovidrell-snapshot [--mix 0..100] [--phase 0..1] [--gr 0..1] [--scale 0.5..4] --png FILE [--raw FILE]\n");
        return 2;
    }

    ToviDrellAudioProcessor processor;
    // The host-facing setter takes a normalised value, so the percentage is converted through the
    // parameter's own range first.
    processor.mixParameter.setValueNotifyingHost (processor.mixParameter.convertTo0to1 (mix));

    // The image is declared outside the block so that it outlives the editor, which is destroyed
    // before any file is written and before the processor it refers to.
    juce::Image image;
    {
        ToviDrellAudioProcessorEditor editor (processor);
        EditorAccess::show (editor, gainReduction, phase);
        image = inprocess::renderOffscreen (editor, scale);
    }

    if (pngPath.isNotEmpty())
    {
        // getChildFile resolves a relative path against the working directory and takes an
        // absolute path as it is.
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (pngPath));
        // FileOutputStream appends to an existing file, so an older picture has to go first or the
        // new data would land behind it.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::fprintf (stderr, "Cannot write %s\n", pngPath.toRawUTF8());
            return 1;
        }
    }

    if (rawPath.isNotEmpty())
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (rawPath));
        file.deleteFile();
        juce::FileOutputStream out (file);
        // The raw layout is width, height, then one word per pixel, row by row from the top.
        // writeInt stores little-endian, so a 2 by 2 image takes 8 + 4 * 4 = 24 bytes.
        out.writeInt (image.getWidth());
        out.writeInt (image.getHeight());

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                out.writeInt (static_cast<int> (image.getPixelAt (x, y).getARGB()));
    }

    return 0;
}
