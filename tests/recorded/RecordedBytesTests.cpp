// SPDX-License-Identifier: AGPL-3.0-or-later
// What hosts keep of the plug-in, compared byte for byte with what the shipped build gives: the
// state each format saves into a project, the VST3 module's registration file and the LV2
// bundle's metadata. Projects and plug-in caches outlive builds, so any other framework tree the
// product is built on must give the same bytes. A difference is written beside the build, with
// the command that takes it as the new record once it is understood.

#include "ClapFixture.h"
#include "Vst3Fixture.h"
#if TOVIDRELL_WITH_LV2
    #include "Lv2Fixture.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string readFile (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** Success when the bytes are the recorded ones; else where they differ, and the bytes written beside the build. */
testing::AssertionResult areTheRecorded (const std::string& name, const std::string& bytes)
{
    const auto recorded = fs::path (TOVIDRELL_RECORDED_DIR) / name;
    const auto expected = readFile (recorded);

    if (fs::exists (recorded) && bytes == expected)
        return testing::AssertionSuccess();

    const auto now = fs::path (TOVIDRELL_RECORDING_DIR) / name;
    fs::create_directories (now.parent_path());
    std::ofstream (now, std::ios::binary) << bytes;

    const auto differsAt = std::mismatch (bytes.begin(), bytes.end(), expected.begin(), expected.end()).first;
    return testing::AssertionFailure() << name << (fs::exists (recorded) ? " differs from the record at byte " : " has no record; byte ")
                                       << std::distance (bytes.begin(), differsAt) << " (" << bytes.size() << " bytes against "
                                       << expected.size() << "): this build's is " << now
                                       << "; once understood, take it with: cp " << now << " " << recorded;
}

std::string asText (const std::vector<uint8_t>& bytes) { return { bytes.begin(), bytes.end() }; }
std::vector<uint8_t> asBytes (const std::string& text) { return { text.begin(), text.end() }; }

std::string recorded (const std::string& name) { return readFile (fs::path (TOVIDRELL_RECORDED_DIR) / name); }
} // namespace

TEST (WhatHostsKeep, EachFormatSavesTheRecordedStateAndRestoresIt)
{
    for (const auto percent : { 100.0, 30.0 })
    {
        const auto suffix = "-mix-" + std::to_string ((int) percent);
        SCOPED_TRACE ("Mix " + std::to_string (percent));
        const auto otherMix = percent > 50.0 ? 50.0 : 100.0; // what each instance holds before the restore

        // VST3: the component's state stream, as a host stores it in a project.
        EXPECT_TRUE (areTheRecorded ("vst3-state" + suffix + ".bin", asText (vst3test::savedStateWithMix (percent))));
        auto vst3 = vst3test::preparedInstance();
        ASSERT_NE (vst3, nullptr);
        vst3test::setMix (*vst3, otherMix);
        EXPECT_EQ (vst3->restoreComponentState (asBytes (recorded ("vst3-state" + suffix + ".bin"))), Steinberg::kResultOk);
        EXPECT_NEAR (vst3test::mixPercent (*vst3), percent, 1.0e-4);

        // CLAP: the bytes the state extension writes.
        auto clapSource = claptest::createInstance();
        ASSERT_NE (clapSource, nullptr);
        claptest::setMix (*clapSource, percent);
        EXPECT_TRUE (areTheRecorded ("clap-state" + suffix + ".bin", asText (clapSource->saveState())));
        auto clap = claptest::createInstance();
        ASSERT_NE (clap, nullptr);
        claptest::setMix (*clap, otherMix);
        EXPECT_TRUE (clap->loadState (asBytes (recorded ("clap-state" + suffix + ".bin"))));
        EXPECT_NEAR (claptest::mixPercent (*clap), percent, 1.0e-4);

#if TOVIDRELL_WITH_LV2
        // LV2: the plug-in's own part of the state a host saves (the rest is the host's Turtle).
        auto lv2Source = lv2test::createInstance();
        ASSERT_NE (lv2Source, nullptr);
        lv2test::setMix (*lv2Source, percent);
        const auto saved = lv2Source->saveState();
        EXPECT_TRUE (areTheRecorded ("lv2-state" + suffix + ".txt", lv2test::stateText (saved)));
        auto lv2 = lv2test::createInstance();
        ASSERT_NE (lv2, nullptr);
        lv2test::setMix (*lv2, otherMix);
        ASSERT_TRUE (lv2->restoreState (lv2test::withStateLiteral (saved, "\"" + recorded ("lv2-state" + suffix + ".txt") + "\"")));
        EXPECT_NEAR (lv2test::savedMixPercent (*lv2), percent, 1.0e-4);

        // A project saved before Mix was a port: the host gives the port what it holds (here the
        // other Mix), and the state's Mix holds through the runs that follow.
        lv2->setControl (lv2test::mixPort(), static_cast<float> (otherMix));
        lv2test::runSilence (*lv2, 512);
        EXPECT_NEAR (lv2test::savedMixPercent (*lv2), percent, 1.0e-4);
#endif
    }
}

TEST (WhatHostsKeep, TheRegistrationHostsCacheIsTheRecordedOne)
{
    // A host's plug-in cache keys on these: the VST3 classes and the LV2 ports, parameters and UI.
    const auto vst3Bundle = fs::path (builtModulePath()).parent_path().parent_path();
    auto moduleInfo = readFile (vst3Bundle / "Resources" / "moduleinfo.json");
#if defined(_WIN32)
    // The framework's helper writes it as Windows text, with a carriage return before each line end.
    moduleInfo.erase (std::remove (moduleInfo.begin(), moduleInfo.end(), '\r'), moduleInfo.end());
#endif
    EXPECT_TRUE (areTheRecorded ("moduleinfo.json", moduleInfo));

#if TOVIDRELL_WITH_LV2
    for (const auto* file : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        EXPECT_TRUE (areTheRecorded (std::string ("lv2/") + file, readFile (fs::path (lv2test::bundlePath()) / file)));
#endif
}
