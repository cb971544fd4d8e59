// SPDX-License-Identifier: AGPL-3.0-or-later
#include "processor/DuckEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (DuckEnvelope, ShapeAtItsLandmarks)
{
    struct Case
    {
        float phase;
        float shape;
        float tolerance;
    };
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f },
        { 0.005f, 0.14644661f, 1.0e-6f }, // (1 - cos (pi / 4)) / 2
        { 0.01f, 0.5f, 1.0e-6f },
        { 0.0199f, 0.99993831f, 1.0e-5f },
        { 0.02f, 1.0f, 0.0f },
        { 0.04f, 1.0f, 0.0f },
        { 0.0599f, 1.0f, 0.0f },
        { 0.06f, 1.0f, 0.0f },
        { 0.5f, 0.07619434f, 1.0e-6f }, // e^(-5.5 * 0.44 / 0.94)
        { 1.0f, 0.0040867715f, 1.0e-8f }, // e^-5.5
    };

    for (const auto& c : cases)
        EXPECT_NEAR (duckEnvelopeShape (c.phase), c.shape, c.tolerance) << "phase " << c.phase;
}

TEST (DuckEnvelope, RisesThroughTheFallAndDecaysThroughTheRecovery)
{
    for (int i = 1; i <= 2000; ++i)
    {
        const auto previous = static_cast<float> (i - 1) / 2000.0f;
        const auto phase = static_cast<float> (i) / 2000.0f;
        const auto a = duckEnvelopeShape (previous);
        const auto b = duckEnvelopeShape (phase);

        ASSERT_GE (b, 0.0f);
        ASSERT_LE (b, 1.0f);

        if (phase <= 0.02f)
        {
            ASSERT_GE (b, a) << phase;
        }
        else if (previous >= 0.06f)
        {
            ASSERT_LE (b, a) << phase;
        }
    }
}

TEST (DuckEnvelope, DepthForMix)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float mix;
        float depth;
    };
    const Case cases[] { { 0.0f, 0.0f }, { 25.0f, 0.379f }, { 50.0f, 0.616f }, { 75.0f, 0.818f }, { 100.0f, 1.0f }, { -5.0f, 0.0f }, { 150.0f, 1.0f }, { nan, 0.0f }, { inf, 1.0f }, { -inf, 0.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (DuckEnvelope::depthForMix (c.mix), c.depth, 0.0005f) << "mix " << c.mix;

    EXPECT_EQ (DuckEnvelope::depthForMix (0.0f), 0.0f);
    EXPECT_EQ (DuckEnvelope::depthForMix (100.0f), 1.0f);
}

TEST (DuckEnvelope, UsableTempo)
{
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double reported;
        double used;
    };
    const Case cases[] { { 120.0, 120.0 }, { 500.0, 400.0 }, { 10.0, 20.0 }, { 20.0, 20.0 }, { 400.0, 400.0 }, { 0.0, 20.0 }, { -60.0, 20.0 }, { inf, 400.0 }, { -inf, 20.0 }, { std::numeric_limits<double>::quiet_NaN(), 120.0 } };

    for (const auto& c : cases)
        EXPECT_EQ (DuckEnvelope::usableTempo (c.reported), c.used) << c.reported;
}
