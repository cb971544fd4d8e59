// SPDX-License-Identifier: AGPL-3.0-or-later
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The Windows version resource and manifest are built only by a Windows build;
// here their configured text is checked.
TEST (WindowsResources, VersionResourceCarriesExactlyTheFiveStrings)
{
    const auto rc = juce::File (TOVIDRELL_RC_FILE).loadFileAsString();
    // A file that cannot be read loads as an empty string, so this separates a wrong path from
    // wrong contents.
    ASSERT_TRUE (rc.isNotEmpty());

    EXPECT_TRUE (rc.contains ("FILEVERSION     1,0,2,0"));
    EXPECT_TRUE (rc.contains ("PRODUCTVERSION  1,0,2,0"));

    const auto lines = juce::StringArray::fromLines (rc);

    // The whole first word of a line is compared, so FILEFLAGS does not match the FILEFLAGSMASK
    // line. A field that is absent leaves the found text empty, which then fails the comparison
    // with 0x0L.
    for (auto field : { "FILEFLAGSMASK", "FILEFLAGS", "FILEOS", "FILETYPE", "FILESUBTYPE" })
    {
        juce::String found;

        for (const auto& l : lines)
            if (l.upToFirstOccurrenceOf (" ", false, false) == field)
                found = l;

        EXPECT_EQ (found.fromLastOccurrenceOf (" ", false, false), "0x0L") << field;
    }

    // The block name joins language 0409 and code page 04E4, which is 1252 in decimal, so it has
    // to agree with the Translation pair checked next.
    EXPECT_TRUE (rc.contains ("BLOCK \"040904E4\""));
    EXPECT_TRUE (rc.contains ("VALUE \"Translation\", 0x409, 1252"));
    // Resource type 24 is the one Windows reads as a manifest.
    EXPECT_TRUE (rc.contains ("1 24 \"ToviDrell.manifest\""));

    juce::StringArray values;

    // Spaces are stripped so that column alignment does not matter. Translation is left out
    // because it holds numbers, not a string.
    for (const auto& line : lines)
        if (line.trim().startsWith ("VALUE \"") && ! line.contains ("Translation"))
            values.add (line.trim().fromFirstOccurrenceOf ("VALUE ", false, false).removeCharacters (" "));

    // Comparing whole lists also fixes the order and rules out a sixth string. The doubled
    // backslash stands for the backslash and zero written in the resource text.
    const juce::StringArray expected { "\"CompanyName\",\"Quillfen\\0\"", "\"FileDescription\",\"ToviDrell\\0\"",
                                       "\"FileVersion\",\"" TOVIDRELL_VERSION "\\0\"", "\"ProductName\",\"ToviDrell\\0\"",
                                       "\"ProductVersion\",\"" TOVIDRELL_VERSION "\\0\"" };
    EXPECT_EQ (values, expected);
}

TEST (WindowsResources, ManifestAsksForNoElevationAndCommonControls6)
{
    const auto manifest = juce::parseXML (juce::File (TOVIDRELL_MANIFEST_FILE));
    ASSERT_NE (manifest, nullptr);

    const auto* level = manifest->getChildByName ("trustInfo")->getChildByName ("security")->getChildByName ("requestedPrivileges")->getChildByName ("requestedExecutionLevel");
    ASSERT_NE (level, nullptr);
    // With asInvoker the process keeps the rights of whoever started it, so no elevation prompt
    // appears.
    EXPECT_EQ (level->getStringAttribute ("level"), "asInvoker");
    EXPECT_EQ (level->getStringAttribute ("uiAccess"), "false");

    const auto* identity = manifest->getChildByName ("dependency")->getChildByName ("dependentAssembly")->getChildByName ("assemblyIdentity");
    ASSERT_NE (identity, nullptr);
    EXPECT_EQ (identity->getStringAttribute ("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ (identity->getStringAttribute ("version"), "6.0.0.0");
    EXPECT_EQ (identity->getStringAttribute ("processorArchitecture"), "*");
    EXPECT_EQ (identity->getStringAttribute ("language"), "*");
}
