// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <random>

namespace lv2test
{
namespace
{
    std::string symbolOf (uint32_t portIndex)
    {
        return lilv_node_as_string (lilv_port_get_symbol (plugin(), lilv_plugin_get_port_by_index (plugin(), portIndex)));
    }

    /** What a host does in a session: the worked example, Mix's port set to 40 halfway, the state
        saved, the port moved to 80 and the saved state restored. The gains it applied. A host that
        speaks no atoms sends no transport. */
    std::vector<float> playSession (PluginInstance& instance, bool speaksAtoms = true)
    {
        constexpr int blockSize = 512, numBlocks = 100;
        std::vector<float> gains;
        std::vector<std::vector<float>> main (2), sidechain (2);
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        auto position = TimePosition::atQuarterNote (0.0, 120.0);

        for (int block = 0; block < numBlocks; ++block)
        {
            for (auto& channel : main)
                channel.assign (blockSize, 1.0f);

            for (auto& channel : sidechain)
            {
                channel.resize (blockSize);
                std::generate (channel.begin(), channel.end(), [&]
                               { return noise (random); });
            }

            const auto halfway = block == numBlocks / 2;

            if (halfway)
                instance.setControl (mixPort(), 40.0f);

            instance.run (main, &sidechain, blockSize, block == 0 && speaksAtoms ? &position : nullptr);
            gains.insert (gains.end(), main[0].begin(), main[0].end());

            if (halfway)
            {
                // The restored state wins over the port, which the host leaves at 80.
                const auto saved = instance.saveState();
                setMix (instance, 80.0);
                EXPECT_TRUE (instance.restoreState (saved));
            }
        }

        return gains;
    }
} // namespace

// LV2 lets a host connect a port declared lv2:connectionOptional to null: the atom ports, the
// latency output and the freewheeling and enable controls. The plug-in then writes nothing there,
// and sounds exactly as when every port is connected; a host that leaves the atom input
// unconnected sends no transport, and the plug-in sounds as it does without one.
TEST (Lv2OptionalPorts, AnyLeftUnconnectedPlaysAndSavesAsWhenAllAreConnected)
{
    auto reference = createInstance();
    ASSERT_NE (reference, nullptr);
    const auto optional = reference->optionalPorts();

    std::vector<std::string> symbols;

    for (const auto port : optional)
        symbols.push_back (symbolOf (port));

    EXPECT_EQ (symbols, (std::vector<std::string> { "in", "out", "latency", "freeWheeling", "enabled" }));

    const auto expected = playSession (*reference);
    ASSERT_EQ (savedMixPercent (*reference), 40.0);

    auto withoutMessages = createInstance();
    ASSERT_NE (withoutMessages, nullptr);
    const auto expectedWithoutMessages = playSession (*withoutMessages, false);
    ASSERT_EQ (savedMixPercent (*withoutMessages), 40.0);
    ASSERT_NE (expectedWithoutMessages, expected);

    // Each optional port in turn, then all of them at once.
    std::vector<std::vector<uint32_t>> cases;

    for (const auto port : optional)
        cases.push_back ({ port });

    cases.push_back (optional);

    for (const auto& unconnected : cases)
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        std::string what;
        bool speaksAtoms = true;

        for (const auto port : unconnected)
        {
            instance->leaveUnconnected (port);
            what += symbolOf (port) + " ";
            speaksAtoms = speaksAtoms && symbolOf (port) != "in";
        }

        EXPECT_EQ (playSession (*instance, speaksAtoms), speaksAtoms ? expected : expectedWithoutMessages) << what;
        EXPECT_EQ (savedMixPercent (*instance), 40.0) << what;
    }
}

} // namespace lv2test

namespace lv2test
{
// LV2 asks a host to connect every port that is not optional, but hosts that speak no atoms do
// not (PipeWire's filter-chain leaves the atom ports unconnected). Every port connected to null,
// the required ones too, is nothing there: the plug-in runs, restores and saves without a crash,
// and writes nowhere.
TEST (Lv2OptionalPorts, EveryPortUnconnectedIsNothingThereNotACrash)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    for (uint32_t port = 0, n = lilv_plugin_get_num_ports (plugin()); port < n; ++port)
        instance->leaveUnconnected (port);

    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.5f));
    const auto position = TimePosition::atQuarterNote (0.0, 120.0);

    for (const auto length : { 512, 0, 1, 300, 512 })
        instance->run (audio, nullptr, length, &position);

    setMix (*instance, 30.0); // lost: the Mix port is unconnected
    const auto saved = instance->saveState();
    EXPECT_EQ (savedMixPercent (*instance), 100.0);
    EXPECT_TRUE (instance->restoreState (saved));
    instance->run (audio, nullptr, 512);
}
} // namespace lv2test
