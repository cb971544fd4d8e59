// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "TargetPrograms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// The plug-in as hosts built on the framework's own hosting load it (JUCE-based DAWs and
// validators): the framework host, a program of its own so that its copy of the framework and
// of the format SDKs stays apart from the project's hosts, scans the built VST3 module or LV2
// bundle, instantiates it with the sidechain on or off, and plays the worked example through
// the hosting's play head. Its gains must be the project's own VST3 host's, sample for sample.

namespace frameworktest
{
namespace
{
    namespace fs = std::filesystem;

    struct Play
    {
        const char* format; // "VST3" or "LV2"
        bool sidechain = false;
        double sampleRate = 48000.0;
        int blockSize = 512;
        bool editor = false;
        int parameterBlock = -1, stateBlock = -1; // Mix to 40 % there; the state round trip there
    };

    constexpr float mixValue = 0.4f;
    constexpr double seconds = 2.0;

    /** The bundle a host's scan is given: the LV2 bundle, or the .vst3 folder around the module's binary. */
    std::string pluginPath (const Play& run)
    {
        if (std::string (run.format) == "LV2")
            return TOVIDRELL_BUILT_LV2_BUNDLE;

        return fs::path (TOVIDRELL_BUILT_MODULE).parent_path().parent_path().parent_path().string();
    }

    /** Runs the framework host with a home of its own (so that no installed copy stands in for
        the built plug-in); its gains, and what it printed. */
    std::vector<float> runFrameworkHost (const Play& run, std::string& printed)
    {
        const auto dir = fs::temp_directory_path() / ("tovidrell-framework-host-" + std::to_string (::getpid()));
        fs::create_directories (dir);
        const auto gainsFile = dir / "gains.f32";
        fs::remove (gainsFile);

        auto command = "HOME='" + dir.string() + "' " + targetprograms::shellCommand (TOVIDRELL_FRAMEWORK_HOST) + " --format " + run.format + " --plugin '"
                       + pluginPath (run) + "' --gains '" + gainsFile.string() + "' --rate " + std::to_string (run.sampleRate)
                       + " --block " + std::to_string (run.blockSize) + " --seconds " + std::to_string (seconds)
                       + " --sidechain " + (run.sidechain ? "on" : "off");

        if (run.parameterBlock >= 0)
            command += " --parameter Mix --value " + std::to_string (mixValue) + " --at-block " + std::to_string (run.parameterBlock)
                       + " --state-at-block " + std::to_string (run.stateBlock);

        if (run.editor)
            command += " --editor";

        printed.clear();
        auto* pipe = ::popen ((command + " 2>&1").c_str(), "r");

        if (pipe == nullptr)
            return {};

        char line[512];

        while (std::fgets (line, sizeof (line), pipe) != nullptr)
            printed += line;

        const auto status = ::pclose (pipe);
        std::vector<float> gains (fs::exists (gainsFile) ? fs::file_size (gainsFile) / sizeof (float) : 0);
        std::ifstream (gainsFile, std::ios::binary).read (reinterpret_cast<char*> (gains.data()), (std::streamsize) (gains.size() * sizeof (float)));
        fs::remove_all (dir);
        return status == 0 ? gains : std::vector<float> {};
    }

    /** The same session through the project's own VST3 host: Mix set at the same blocks. */
    std::vector<float> projectHostGains (const Play& run)
    {
        auto plugin = vst3test::preparedInstance (run.sampleRate, {}, run.blockSize);

        if (plugin == nullptr)
            return {};

        vst3test::ScriptedSession session;
        session.sampleRate = run.sampleRate;
        session.maxBlockSize = run.blockSize;

        // The framework host sets Mix before the block, and for the round trip's block the
        // other value, which the restored state takes back.
        session.mixChange = [&] (int block, int) -> std::optional<vst3test::ScriptedSession::MixChange>
        {
            if (block == run.parameterBlock || (run.stateBlock >= 0 && block == run.stateBlock + 1))
                return vst3test::ScriptedSession::MixChange { 0, mixValue };

            if (block == run.stateBlock)
                return vst3test::ScriptedSession::MixChange { 0, 1.0f - mixValue };

            return std::nullopt;
        };

        return vst3test::play (*plugin, (int) (seconds * run.sampleRate), session);
    }

    void expectAsTheProjectsHost (const Play& run, const std::string& what)
    {
        std::string printed;
        const auto gains = runFrameworkHost (run, printed);
        ASSERT_EQ (gains.size(), (size_t) (seconds * run.sampleRate)) << what << "\n"
                                                                      << printed;
        EXPECT_NE (printed.find ("found: ToviDrell by Quillfen"), std::string::npos) << what << "\n"
                                                                                     << printed;

        EXPECT_TRUE (vst3test::sameGains (gains, projectHostGains (run))) << what << "\n"
                                                                          << printed;

        if (run.stateBlock >= 0)
        {
            EXPECT_NE (printed.find ("state restored: Mix 0.4000"), std::string::npos) << what << "\n"
                                                                                       << printed;
        }

        if (run.editor)
        {
            EXPECT_NE (printed.find ("editor: 500 x 270"), std::string::npos) << what << "\n"
                                                                              << printed;
        }
    }
} // namespace

TEST (FrameworkHost, ScansInstantiatesAndPlaysBothFormatsAsTheProjectsHost)
{
    for (const auto* format : { "VST3", "LV2" })
    {
        const Play runs[] {
            { format, false, 48000.0, 512, false, 20, 40 },
            { format, true, 48000.0, 512 },
            { format, false, 44100.0, 64 },
            { format, true, 96000.0, 1024 },
            { format, false, 22050.0, 100 },
        };

        for (const auto& run : runs)
            expectAsTheProjectsHost (run, std::string (format) + " at " + std::to_string ((int) run.sampleRate) + " Hz in blocks of "
                                              + std::to_string (run.blockSize) + ", sidechain " + (run.sidechain ? "on" : "off"));
    }
}

TEST (FrameworkHostEditor, OpensAndClosesWhileTheAudioRuns)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the editor needs an X display (the test script starts one)";

    for (const auto* format : { "VST3", "LV2" })
        expectAsTheProjectsHost ({ format, false, 48000.0, 512, true, 30, 60 }, std::string (format) + " with the editor open");
}

} // namespace frameworktest
