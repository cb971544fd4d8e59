// SPDX-License-Identifier: AGPL-3.0-or-later
#include "processor/MixText.h"
#include "processor/SavedState.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace
{
constexpr auto infinity = std::numeric_limits<double>::infinity();

// Every way the framework turns text into a number reaches the same reader.
struct Reader
{
    const char* what;
    double (*read) (const juce::String&);
    bool singlePrecision = false; // the value comes back as a float
};

const Reader readers[] {
    { "String::getDoubleValue", [] (const juce::String& t)
      { return t.getDoubleValue(); } },
    { "String::getFloatValue", [] (const juce::String& t)
      { return static_cast<double> (t.getFloatValue()); },
      true },
    { "an XML attribute", [] (const juce::String& t)
      {
          const auto xml = juce::parseXML ("<a v=\"" + t + "\"/>");
          return xml != nullptr ? xml->getDoubleAttribute ("v") : -123.0;
      } },
    { "var", [] (const juce::String& t)
      { return static_cast<double> (juce::var (t)); } },
};
} // namespace

TEST (NumberReader, ExponentsPastTheRangeGiveInfinityOrZero)
{
    struct Case
    {
        const char* text;
        double value;
    };

    const Case cases[] {
        { "1e4294967297", infinity }, // wrapped to 1e1 without the bound
        { "-1e4294967297", -infinity },
        { "1e-4294967297", 0.0 }, // wrapped to 1e-1
        { "1e2147483648", infinity },
        { ".7e22222222222222222222", infinity },
        { "0e400", 0.0 },
        { "0.000e99999999999", 0.0 },
        { "1e400", infinity },
        { "2.5e-3", 0.0025 },
        { "3.75e000000000001", 37.5 },
        { "75", 75.0 },
    };

    for (const auto& reader : readers)
        for (const auto& c : cases)
        {
            const auto value = reader.read (c.text);
            const auto expected = reader.singlePrecision ? static_cast<double> (static_cast<float> (c.value)) : c.value;
            EXPECT_EQ (value, expected) << reader.what << ": \"" << c.text << '"';
        }
}

TEST (MixText, ReadsANumberWithAnOptionalPercentSign)
{
    struct Case
    {
        const char* text;
        float mix; // negative: no number
    };

    const Case cases[] {
        { "50", 50.0f },
        { "75 %", 75.0f },
        { "  0.1%", 0.1f },
        { "+20", 20.0f },
        { "-0", 0.0f },
        { "150", 100.0f },
        { "-5", 0.0f },
        { "inf", 100.0f },
        { "-inf", 0.0f },
        { "1e4294967297", 100.0f },
        { "1e-4294967297", 0.0f },
        { "nan", -1.0f },
        { "", -1.0f },
        { "%", -1.0f },
        { "% 5", -1.0f },
        { "5 %%", -1.0f },
        { "abc", -1.0f },
        { "12abc", -1.0f },
        { "5e", -1.0f },
        { ".", -1.0f },
        { "-", -1.0f },
        { "0x10", -1.0f },
    };

    for (const auto& c : cases)
    {
        const auto mix = MixText::parse (c.text);

        if (c.mix < 0.0f)
            EXPECT_FALSE (mix.has_value()) << '"' << c.text << "\" read as " << mix.value_or (0.0f);
        else if (mix.has_value())
            EXPECT_EQ (*mix, c.mix) << '"' << c.text << '"';
        else
            ADD_FAILURE() << '"' << c.text << "\" read as no number";
    }
}

// A stored Mix is read back only in the plain decimal notation the framework writes, with an
// exponent of at most three digits: on both sides of each limit.
TEST (SavedState, TakesPlainDecimalNumbersWithAtMostThreeExponentDigits)
{
    struct Case
    {
        const char* text;
        bool decimal;
    };

    const Case cases[] {
        { "75", true },
        { "-0.1", true },
        { "+100.1", true },
        { ".5", true },
        { "5.", true },
        { "1e-100", true },
        { "7.5E+001", true },
        { "1e0000999", true },
        { "1e-1000", false },
        { "1e4294967297", false },
        { "nan", false },
        { "inf", false },
        { "", false },
        { ".", false },
        { "1e", false },
        { "1e+", false },
        { "75 %", false },
        { "0x4b", false },
        { "7,5", false },
        { "--1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SavedState::isDecimalNumber (c.text), c.decimal) << '"' << c.text << '"';
}
