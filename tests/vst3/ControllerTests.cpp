// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace vst3test
{
namespace
{
    // Hosts see each parameter under a 31-bit hash of its string ID.
    Vst::ParamID hashedId (const std::string& id)
    {
        // Unsigned arithmetic wraps on overflow by definition, so long IDs still hash to one fixed
        // value. For "mix" the steps are 109, then 109 * 31 + 105 = 3484, then 3484 * 31 + 120 =
        // 108124.
        uint32_t h = 0;

        for (auto c : id)
            h = h * 31u + static_cast<unsigned char> (c);

        // Clearing the top bit keeps the ID within 31 bits.
        return h & 0x7fffffffu;
    }
} // namespace

TEST (Controller, ListsMixThenBypass)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    auto& controller = *plugin->controller;

    // The count is exact, so an additional parameter would fail here, and the two lookups by index
    // below rely on it.
    ASSERT_EQ (controller.getParameterCount(), 2);

    Vst::ParameterInfo mix {}, bypass {};
    ASSERT_EQ (controller.getParameterInfo (0, mix), kResultOk);
    ASSERT_EQ (controller.getParameterInfo (1, bypass), kResultOk);

    EXPECT_EQ (vst3host::toUtf8 (mix.title), "Mix");
    EXPECT_EQ (mix.id, hashedId ("mix"));
    // The literal holds the ID still even if the hash helper and the plug-in were to change
    // together. Hosts store automation under this number, so a new one would detach it from Mix.
    EXPECT_EQ (mix.id, 108124u);
    EXPECT_EQ (mix.id, vst3test::mixId());
    EXPECT_EQ (mix.id, 108124u);
    EXPECT_EQ (vst3host::toUtf8 (mix.units), "%");
    // Zero steps means a continuous parameter, while the single step of Bypass below means a
    // switch with two states.
    EXPECT_EQ (mix.stepCount, 0);
    EXPECT_DOUBLE_EQ (mix.defaultNormalizedValue, 1.0);
    EXPECT_EQ (mix.flags, Vst::ParameterInfo::kCanAutomate);
    EXPECT_EQ (mix.unitId, Vst::kRootUnitId);
    EXPECT_DOUBLE_EQ (controller.getParamNormalized (mix.id), 1.0);

    EXPECT_EQ (vst3host::toUtf8 (bypass.title), "Bypass");
    EXPECT_EQ (bypass.id, 0x62797073u);
    EXPECT_EQ (bypass.id, vst3test::bypassId());
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_DOUBLE_EQ (bypass.defaultNormalizedValue, 0.0);
    EXPECT_EQ (bypass.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);
    EXPECT_EQ (bypass.unitId, Vst::kRootUnitId);

    // The plug-in has a program list, but it must not surface as a parameter.
    EXPECT_EQ (plugin->findParameter ("Program"), Vst::kNoParamId);
}

TEST (Controller, ShowsMixAsAPercentage)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    const auto id = vst3test::mixId();

    Vst::String128 text {};
    ASSERT_EQ (plugin->controller->getParamStringByValue (id, 0.375, text), kResultOk);
    // Only the first four characters are compared, so further decimals or a unit after 37.5 do not
    // matter.
    EXPECT_EQ (vst3host::toUtf8 (text).substr (0, 4), "37.5");
}

TEST (Controller, TypedMixTextGivesAFiniteValueInRangeOrLeavesMixAsItIs)
{
    // What a user types into the host's parameter field or automation lane.
    struct Case
    {
        const char* text;
        double normalised; // negative: unreadable, so Mix as it is
    };

    // The whole text must be one number with at most one percent sign, and the result is a
    // fraction of 100 held within 0..1: 75.5 gives 0.755 and 150 gives 1. A comma is no decimal
    // point here, and inf is read while the full word is not.
    const Case cases[] {
        { "50", 0.5 },
        { "75.5", 0.755 },
        { "75 %", 0.75 },
        { "75%", 0.75 },
        { " 12.5 % ", 0.125 },
        { "3.75e1", 0.375 },
        { "150", 1.0 },
        { "-5", 0.0 },
        { "1e300", 1.0 },
        { "1e999", 1.0 },
        { "inf", 1.0 },
        { "-inf", 0.0 },
        // Exponents past any double's range: infinity or zero, not a wrapped count.
        { "1e4294967297", 1.0 },
        { "-1e4294967297", 0.0 },
        { "1e-4294967297", 0.0 },
        { "0e4294967297", 0.0 },
        { "nan", -1.0 },
        { "NaN", -1.0 },
        { "-nan", -1.0 },
        { "", -1.0 },
        { "  ", -1.0 },
        { "%", -1.0 },
        { "abc", -1.0 },
        { "12abc", -1.0 },
        { "Infinity", -1.0 },
        { "5e", -1.0 },
        { "1,5", -1.0 },
    };

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    // Starting from 37.5 keeps Mix away from both ends of its range and from its default of 100,
    // so neither clamping nor a reset can pass for leaving it as it is.
    ASSERT_EQ (plugin->restoreComponentState (savedStateWithMix (37.5)), kResultOk);
    ASSERT_DOUBLE_EQ (mixPercent (*plugin), 37.5);

    for (const auto& c : cases)
    {
        // The cases share one instance, so converting a text must not itself move Mix: otherwise a
        // later unreadable text would no longer give 0.375.
        const auto value = mixValueForText (*plugin, c.text);
        ASSERT_TRUE (value.has_value()) << '"' << c.text << '"';
        // This comes before the comparison so that a NaN or an infinity is reported as such.
        ASSERT_TRUE (std::isfinite (*value)) << '"' << c.text << '"';
        EXPECT_NEAR (*value, c.normalised < 0.0 ? 0.375 : c.normalised, 1.0e-6) << '"' << c.text << '"';
    }
}

TEST (Controller, MapsNoMidiControllers)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    auto mapping = vst3host::queryInterface<Vst::IMidiMapping> (plugin->controller.get());
    ASSERT_NE (mapping, nullptr);

    // The count runs past the 128 MIDI controllers and takes in aftertouch and pitch bend as well.
    for (int16 channel = 0; channel < 16; ++channel)
        for (Vst::CtrlNumber cc = 0; cc < Vst::kCountCtrlNumber; ++cc)
        {
            Vst::ParamID id = 0;
            EXPECT_NE (mapping->getMidiControllerAssignment (0, channel, cc, id), kResultTrue) << channel << " " << cc;
        }
}

TEST (Controller, HasOneRootUnitWithOneProgram)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    // Hosts may ask either object for the units, so both have to give the same answers. The casts
    // bring the two interface pointers to one common type for the list.
    for (FUnknown* object : { static_cast<FUnknown*> (plugin->controller.get()), static_cast<FUnknown*> (plugin->component.get()) })
    {
        auto units = vst3host::queryInterface<Vst::IUnitInfo> (object);
        ASSERT_NE (units, nullptr);

        ASSERT_EQ (units->getUnitCount(), 1);
        Vst::UnitInfo unit {};
        ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
        EXPECT_EQ (unit.id, Vst::kRootUnitId);
        EXPECT_EQ (unit.parentUnitId, Vst::kNoParentUnitId);
        EXPECT_EQ (vst3host::toUtf8 (unit.name), "Root Unit");
        // This is the link from the unit to its program list, so it must equal the ID that the
        // list itself reports below.
        EXPECT_EQ (unit.programListId, 0x70727374);

        ASSERT_EQ (units->getProgramListCount(), 1);
        Vst::ProgramListInfo list {};
        ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
        EXPECT_EQ (list.id, 0x70727374);
        EXPECT_EQ (vst3host::toUtf8 (list.name), "Factory Presets");
        EXPECT_EQ (list.programCount, 1);

        Vst::String128 name {};
        ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
        // The name is empty but the call still succeeds, in line with the processor's own empty
        // program name.
        EXPECT_EQ (vst3host::toUtf8 (name), "");
    }
}

} // namespace vst3test
