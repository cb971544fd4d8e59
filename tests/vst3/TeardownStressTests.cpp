// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapFixture.h"
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"

#include <chrono>
#include <functional>
#include <random>
#include <thread>

// A host frees an instance on its own thread (removing the plug-in, closing a session)
// while the framework's message thread may be flushing that instance's parameter state
// from a timer. Instances whose Mix keeps changing keep that timer busy; freeing them one
// after another, many times, meets a flush under way. Under AddressSanitizer or
// ThreadSanitizer a flush that outlives its instance fails the test.

namespace vst3test
{
namespace
{
    using namespace std::chrono_literals;

    /** One format's instance, as a host holds it: Mix moves, then the host frees it. */
    struct Held
    {
        std::function<void (double)> setMix;
        std::shared_ptr<void> instance;
    };

    void freeWhileFlushing (const std::function<Held()>& create, int cycles)
    {
        std::mt19937 random (17);
        constexpr int instancesPerCycle = 8;

        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            std::vector<Held> held;

            for (int i = 0; i < instancesPerCycle; ++i)
            {
                held.push_back (create());
                ASSERT_NE (held.back().instance, nullptr) << "cycle " << cycle;
            }

            // The parameter state flushes every 20 ms while Mix changes.
            const auto steps = std::uniform_int_distribution<int> (5, 40) (random);

            for (int step = 0; step < steps; ++step)
            {
                for (auto& h : held)
                    h.setMix (std::uniform_real_distribution<double> (0.0, 100.0) (random));

                std::this_thread::sleep_for (1ms);
            }

            std::shuffle (held.begin(), held.end(), random);

            for (auto& h : held)
            {
                h.setMix (std::uniform_real_distribution<double> (0.0, 100.0) (random));
                h.instance.reset();
                std::this_thread::sleep_for (std::chrono::microseconds (random() % 3000));
            }
        }
    }
} // namespace

TEST (Teardown, Vst3InstancesFreedWhileTheirStateFlushes)
{
    // Hosts release the component or the controller last; the last one frees the processor.
    auto count = 0;
    freeWhileFlushing ([&count]
                       {
                           std::shared_ptr<PluginInstance> plugin = preparedInstance();
                           auto* raw = plugin.get();

                           if (raw != nullptr)
                               raw->releasesComponentFirst = ++count % 2 == 0;

                           return Held { [raw] (double percent) { setMix (*raw, percent); }, plugin }; },
                       60);
}

TEST (Teardown, Lv2InstancesFreedWhileTheirStateFlushes)
{
    freeWhileFlushing ([]
                       {
                           std::shared_ptr<lv2test::PluginInstance> plugin = lv2test::createInstance();
                           auto* raw = plugin.get();
                           return Held { [raw] (double percent) { lv2test::setMix (*raw, percent); }, plugin }; },
                       60);
}

TEST (Teardown, ClapInstancesFreedWhileTheirStateFlushes)
{
    freeWhileFlushing ([]
                       {
                           std::shared_ptr<claptest::PluginInstance> plugin = claptest::preparedInstance();
                           auto* raw = plugin.get();
                           return Held { [raw] (double percent) { claptest::setMix (*raw, percent); }, plugin }; },
                       60);
}

} // namespace vst3test
