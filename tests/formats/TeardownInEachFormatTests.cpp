// SPDX-License-Identifier: AGPL-3.0-or-later
// A host frees an instance on its own thread (removing the plug-in, closing a session)
// while the framework's message thread may be flushing that instance's parameter state
// from a timer. Instances whose Mix keeps changing keep that timer busy; freeing them one
// after another, many times, meets a flush under way. Under AddressSanitizer or
// ThreadSanitizer a flush that outlives its instance fails the test.

#include "EveryFormat.h"
#include "Vst3AnyPlugin.h"

#include <chrono>
#include <random>
#include <thread>

namespace formats
{
namespace
{
    using namespace std::chrono_literals;

    class TeardownInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();
    };
} // namespace

TEST_P (TeardownInEachFormat, InstancesFreedWhileTheirStateFlushes)
{
    std::mt19937 random (17);
    constexpr int instancesPerCycle = 8;
    auto count = 0;

    for (int cycle = 0; cycle < 60; ++cycle)
    {
        std::vector<std::unique_ptr<anyhost::Plugin>> held;

        for (int i = 0; i < instancesPerCycle; ++i)
        {
            held.push_back (instanceWithMix (format, 100.0));
            ASSERT_NE (held.back(), nullptr) << "cycle " << cycle;

            // VST3 hosts release the component or the controller last; the last one frees the processor.
            if (auto* vst3 = dynamic_cast<vst3host::AnyPlugin*> (held.back().get()))
                vst3->instance().releasesComponentFirst = ++count % 2 == 0;
        }

        // The parameter state flushes every 20 ms while Mix changes.
        const auto steps = std::uniform_int_distribution<int> (5, 40) (random);

        for (int step = 0; step < steps; ++step)
        {
            for (auto& plugin : held)
                setMix (*plugin, std::uniform_real_distribution<double> (0.0, 100.0) (random));

            std::this_thread::sleep_for (1ms);
        }

        std::shuffle (held.begin(), held.end(), random);

        for (auto& plugin : held)
        {
            setMix (*plugin, std::uniform_real_distribution<double> (0.0, 100.0) (random));
            plugin.reset();
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 3000));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, TeardownInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
