// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstremapparamid.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <cstring>
#include <limits>

namespace vst3test
{
namespace
{
    // Linux and macOS builds store the identifier's sixteen characters in reading order;
    // Windows builds in the COM layout, with the first three fields little-endian.
#if defined(_WIN32)
    constexpr int kindByte = 1; // the third character, after the first field's bytes are reversed
    // On Windows the first four bytes are reversed and bytes 4 and 5, then 6 and 7, are swapped,
    // while the last eight match the other platforms' table. A change to an identifier must
    // therefore be made in both branches, in each branch's own order.
    const uint8_t componentBytes[16] { 0x54, 0x54, 0x53, 0x56, 0x44, 0x76, 0x74, 0x6C, 0x6F, 0x76, 0x69, 0x64, 0x72, 0x65, 0x6C, 0x6C };
    const uint8_t controllerBytes[16] { 0x54, 0x45, 0x53, 0x56, 0x44, 0x76, 0x74, 0x6C, 0x6F, 0x76, 0x69, 0x64, 0x72, 0x65, 0x6C, 0x6C };
#else
    // Without the reversal the differing byte keeps its place at index 2; within the reversed
    // field of four it moves to 3 - 2 = 1.
    constexpr int kindByte = 2;
    const uint8_t componentBytes[16] { 0x56, 0x53, 0x54, 0x54, 0x76, 0x44, 0x6C, 0x74, 0x6F, 0x76, 0x69, 0x64, 0x72, 0x65, 0x6C, 0x6C };
    const uint8_t controllerBytes[16] { 0x56, 0x53, 0x45, 0x54, 0x76, 0x44, 0x6C, 0x74, 0x6F, 0x76, 0x69, 0x64, 0x72, 0x65, 0x6C, 0x6C };
#endif

    // Asks the module for a factory on each call rather than keeping one, which the test of
    // separate objects relies on. The result is null when the module did not load, so it has to be
    // checked before a call goes through it.
    IPtr<IPluginFactory> factory()
    {
        auto& loaded = builtModule();
        return loaded.module != nullptr ? loaded.module->createFactory() : nullptr;
    }

    using vst3host::queryInterface;
} // namespace

TEST (Module, LoadsThroughThePlatformsEntryPoints)
{
    auto& loaded = builtModule();
    // The loader's own message is streamed into the failure, since a null module alone does not
    // tell why loading failed.
    ASSERT_NE (loaded.module, nullptr) << loaded.error;

#if defined(_WIN32)
    const char* entryPoints[] { "GetPluginFactory", "InitDll", "ExitDll" };
#elif defined(__APPLE__)
    const char* entryPoints[] { "GetPluginFactory", "bundleEntry", "bundleExit" };
#else
    const char* entryPoints[] { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
#endif

    // An expectation rather than an assertion, so one run reports all the names that are missing.
    for (const auto* name : entryPoints)
        EXPECT_TRUE (loaded.module->exports (name)) << name;
}

TEST (Factory, EachCallGivesANewObjectWithTheSameContent)
{
    auto first = factory();
    auto second = factory();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Both references are still held here, so the second object cannot have reused the address of
    // a released first one.
    EXPECT_NE (first.get(), second.get());

    // The loop below takes its bound from the first factory and indexes the second with it, so the
    // counts must agree before it starts.
    ASSERT_EQ (first->countClasses(), second->countClasses());

    for (int32 i = 0; i < first->countClasses(); ++i)
    {
        // The whole structures are compared as raw memory, including what lies behind the end of a
        // short string. Starting both from zero keeps bytes the factory leaves unwritten from
        // counting as a difference.
        PClassInfo a {}, b {};
        ASSERT_EQ (first->getClassInfo (i, &a), kResultOk);
        ASSERT_EQ (second->getClassInfo (i, &b), kResultOk);
        EXPECT_EQ (std::memcmp (&a, &b, sizeof (a)), 0) << "class " << i;
    }
}

TEST (Factory, InformationNamesTheVendorAndOffersUnicode)
{
    auto f = factory();
    ASSERT_NE (f, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (f->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quillfen");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    // The number pins the constant itself: the line above would still pass if the header's value
    // changed along with the plug-in's.
    EXPECT_EQ (info.flags, 16);

    EXPECT_NE (queryInterface<IPluginFactory2> (f.get()), nullptr);
    EXPECT_NE (queryInterface<IPluginFactory3> (f.get()), nullptr);
}

TEST (Factory, ClassTableInAllThreeForms)
{
    auto f = factory();
    ASSERT_NE (f, nullptr);
    auto f2 = queryInterface<IPluginFactory2> (f.get());
    auto f3 = queryInterface<IPluginFactory3> (f.get());
    ASSERT_NE (f2, nullptr);
    ASSERT_NE (f3, nullptr);

    // Exactly the component and then the controller: a compatibility class would come first.
    ASSERT_EQ (f->countClasses(), 2);

    // The bytes field points to the identifier as this platform's build holds it in memory, while
    // text is the one spelling shared by the platforms. uidToText must therefore undo the Windows
    // layout for both checks to pass there.
    struct Expected
    {
        const char* category;
        const uint8_t* bytes;
        const char* text;
        const char* name;
        const char* subCategories;
    };

    const Expected expected[] {
        { "Audio Module Class", componentBytes, "{56535454-7644-6C74-6F76-696472656C6C}", "ToviDrell", "Fx" },
        { "Component Controller Class", controllerBytes, "{56534554-7644-6C74-6F76-696472656C6C}", "ToviDrell", "Fx" },
    };

    // The count asserted above keeps the index inside both the class table and the expected rows,
    // whose order is the order the factory must use.
    for (int32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = expected[i];

        // Fresh structures for each class, so a field the factory fails to fill cannot pass with
        // the previous class's value.
        PClassInfo plain {};
        PClassInfo2 extended {};
        PClassInfoW wide {};
        ASSERT_EQ (f->getClassInfo (i, &plain), kResultOk);
        ASSERT_EQ (f2->getClassInfo2 (i, &extended), kResultOk);
        ASSERT_EQ (f3->getClassInfoUnicode (i, &wide), kResultOk);

        EXPECT_STREQ (plain.category, e.category);
        EXPECT_STREQ (plain.name, e.name);
        EXPECT_EQ (plain.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (plain.cardinality, 0x7FFFFFFF);

        // The three forms must agree on the identifier first; comparing the plain one with the
        // table below then covers the other two.
        EXPECT_EQ (std::memcmp (plain.cid, extended.cid, 16), 0);
        EXPECT_EQ (std::memcmp (plain.cid, wide.cid, 16), 0);

        EXPECT_EQ (std::memcmp (plain.cid, e.bytes, 16), 0);
        EXPECT_EQ (vst3host::uidToText (plain.cid), e.text);

        EXPECT_STREQ (extended.category, e.category);
        EXPECT_STREQ (extended.name, e.name);
        EXPECT_STREQ (extended.subCategories, e.subCategories);
        // Zero leaves out the VST3 flag kDistributable, by which a component tells the host that
        // it may run apart from its controller.
        EXPECT_EQ (extended.classFlags, 0u);
        EXPECT_STREQ (extended.vendor, "Quillfen");
        EXPECT_STREQ (extended.version, TOVIDRELL_VERSION);
        // The plug-in's version follows a macro, but the SDK's is a literal here and in the wide
        // form below, so moving to another SDK means changing both.
        EXPECT_STREQ (extended.sdkVersion, "VST 3.8.0");

        EXPECT_STREQ (wide.category, e.category);
        // The wide structure holds its name, vendor and versions in UTF-16, so these are converted
        // first; category and sub-categories stay 8-bit there and compare directly.
        EXPECT_EQ (vst3host::toUtf8 (wide.name), e.name);
        EXPECT_STREQ (wide.subCategories, e.subCategories);
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_EQ (vst3host::toUtf8 (wide.vendor), "Quillfen");
        EXPECT_EQ (vst3host::toUtf8 (wide.version), TOVIDRELL_VERSION);
        EXPECT_EQ (vst3host::toUtf8 (wide.sdkVersion), "VST 3.8.0");
    }
}

TEST (Factory, IdentifiersDifferInTheComponentOrControllerCharacterOnly)
{
    auto f = factory();
    ASSERT_NE (f, nullptr);

    PClassInfo component {}, controller {};
    ASSERT_EQ (f->getClassInfo (0, &component), kResultOk);
    ASSERT_EQ (f->getClassInfo (1, &controller), kResultOk);

    // Collecting the indices, instead of testing just the expected one, also catches a difference
    // anywhere else, and a failure prints where the identifiers part.
    std::vector<int> differing;

    for (int i = 0; i < 16; ++i)
        if (component.cid[i] != controller.cid[i])
            differing.push_back (i);

    ASSERT_EQ (differing, std::vector<int> { kindByte });
    // The order matters as well: swapped classes would differ at the same index and pass the check
    // above, but fail here.
    EXPECT_EQ (static_cast<uint8_t> (component.cid[kindByte]), 0x54);
    EXPECT_EQ (static_cast<uint8_t> (controller.cid[kindByte]), 0x45);
}

TEST (Factory, CreatesTheTwoProductClassesWithTheirInterfaces)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    auto* component = plugin->component.get();
    EXPECT_NE (queryInterface<Vst::IComponent> (component), nullptr);
    EXPECT_NE (queryInterface<Vst::IAudioProcessor> (component), nullptr);
    // IUnitInfo and IConnectionPoint are asked of the component here and of the controller below,
    // because the two are separate objects and one cannot answer for the other.
    EXPECT_NE (queryInterface<Vst::IUnitInfo> (component), nullptr);
    EXPECT_NE (queryInterface<Vst::IConnectionPoint> (component), nullptr);
    EXPECT_NE (queryInterface<Vst::IProcessContextRequirements> (component), nullptr);

    auto* controller = plugin->controller.get();
    EXPECT_NE (queryInterface<Vst::IEditController> (controller), nullptr);
    EXPECT_NE (queryInterface<Vst::IEditController2> (controller), nullptr);
    EXPECT_NE (queryInterface<Vst::IMidiMapping> (controller), nullptr);
    EXPECT_NE (queryInterface<Vst::IUnitInfo> (controller), nullptr);
    EXPECT_NE (queryInterface<Vst::IRemapParamID> (controller), nullptr);
    EXPECT_NE (queryInterface<Vst::IConnectionPoint> (controller), nullptr);
    EXPECT_NE (queryInterface<Vst::ChannelContext::IInfoListener> (controller), nullptr);

    // A host creates the controller from the identifier the component names, so it must be that of
    // the factory's second class; otherwise the host would look for a class that is not in the
    // table.
    TUID named {};
    ASSERT_EQ (plugin->component->getControllerClassId (named), kResultOk);
    EXPECT_EQ (std::memcmp (named, controllerBytes, 16), 0);
}

TEST (Factory, ClassIndicesOutsideTheTableAreInvalidArguments)
{
    auto f = factory();
    auto f2 = queryInterface<IPluginFactory2> (f.get());
    auto f3 = queryInterface<IPluginFactory3> (f.get());
    ASSERT_NE (f2, nullptr);
    ASSERT_NE (f3, nullptr);

    // Valid indices run from 0 to count - 1. With two classes the list is -1, 2, 3, 1000 and the
    // two ends of int32: 2 catches a bound that is off by one, the negatives a check of the upper
    // bound alone.
    const auto count = f->countClasses();
    const int32 outside[] { -1, count, count + 1, 1000, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min() };

    for (auto index : outside)
    {
        SCOPED_TRACE (index);
        PClassInfo info {};
        PClassInfo2 info2 {};
        PClassInfoW infoW {};
        EXPECT_EQ (f->getClassInfo (index, &info), kInvalidArgument);
        EXPECT_EQ (f2->getClassInfo2 (index, &info2), kInvalidArgument);
        EXPECT_EQ (f3->getClassInfoUnicode (index, &infoW), kInvalidArgument);
    }
}

} // namespace vst3test
