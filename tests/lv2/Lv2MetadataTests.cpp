// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BundleWorld.h"
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace lv2test
{
namespace
{
    // Reads the built bundle's Turtle the way a host does, through lilv, and compares what it
    // finds with the exact identity, features, ports, Mix parameter, UI and presets expected. One
    // test instead hands the files to an external validator. The lilv tests turn nodes into text
    // with the helper below, then compare single strings or unordered sets, so an extra statement
    // fails as surely as a missing one. A null node becomes "(none)", which shows up as a readable
    // mismatch. The text is a copy, so it outlives the node it came from.
    std::string text (const LilvNode* node) { return node != nullptr ? lilv_node_as_string (node) : "(none)"; }

    /** The objects of (subject, predicate) in the world, as text. */
    std::set<std::string> objects (const LilvNode* subject, const char* predicate)
    {
        // A set drops order and repeats: a statement found twice counts once, and no match gives
        // an empty set, which callers also use to show that something is absent.
        std::set<std::string> result;
        // The null object leaves that position open, so the query returns whatever stands there.
        // The collection belongs to the caller and is freed below, once its texts are copied.
        auto* nodes = lilv_world_find_nodes (world().world, subject, world().uri (predicate), nullptr);

        LILV_FOREACH (nodes, i, nodes)
        result.insert (text (lilv_nodes_get (nodes, i)));

        lilv_nodes_free (nodes);
        return result;
    }

    // Leaves the nodes to the caller, unlike the function above, because some lists passed in are
    // new and must be freed while others belong to the object they were asked of, such as a UI's
    // classes.
    std::set<std::string> asSet (const LilvNodes* nodes)
    {
        std::set<std::string> result;

        LILV_FOREACH (nodes, i, nodes)
        result.insert (text (lilv_nodes_get (nodes, i)));

        return result;
    }

    // A std::string, so that + can build whole URIs at run time. Where the ending is itself a
    // literal, the tests join it to the LILV_NS_LV2 macro at compile time instead.
    const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
} // namespace

TEST (Lv2Metadata, TheBundlesTurtleIsValidAgainstTheLv2Schemas)
{
    // Every file of the bundle, with the schemas of the LV2 vocabularies on this system and
    // nothing else: other plug-ins' bundles beside them have faults of their own.
    std::string command = "sord_validate";

    for (const auto& bundle : lv2host::vocabularyBundles ("/usr/lib/lv2"))
        command += " '" + bundle + "'/*.ttl";

    // The quotes keep a path with spaces in one piece, while the wildcard stays outside them so
    // that the shell still expands it. Errors are sent to the same pipe as the normal output, so
    // that both appear in the failure message.
    command += " '" + bundlePath() + "'/*.ttl 2>&1";
    auto* pipe = popen (command.c_str(), "r");
    ASSERT_NE (pipe, nullptr);

    std::string output;
    char line[512];

    // A line longer than 511 characters arrives in several pieces, which the appending joins
    // again. Reading to the end before pclose lets the validator finish writing, so its exit
    // status is its own.
    while (fgets (line, sizeof (line), pipe) != nullptr)
        output += line;

    EXPECT_EQ (pclose (pipe), 0) << output;
    // The word "Found" is part of the search because "0 errors" alone would also match "10
    // errors". Together with the exit status this shows that the validator ran and reached its
    // summary.
    EXPECT_NE (output.find ("Found 0 errors"), std::string::npos) << output;

    // An empty URI would resolve to the file it is written in.
    for (const auto* file : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
    {
        std::ifstream in (bundlePath() + "/" + file);
        std::stringstream content;
        content << in.rdbuf();
        EXPECT_EQ (content.str().find ("<>"), std::string::npos) << file;
    }
}

TEST (Lv2Metadata, IdentityAsHostsShowIt)
{
    const auto* p = plugin();
    ASSERT_NE (p, nullptr) << "no plug-in " << lv2test::pluginUri() << " in " << bundlePath();

    auto* name = lilv_plugin_get_name (p);
    EXPECT_EQ (text (name), "ToviDrell");
    lilv_node_free (name);

    EXPECT_EQ (text (lilv_plugin_get_uri (p)), "urn:quillfen:tovidrell");
    // Hosts file it under its class: an envelope effect, a kind of dynamics effect.
    EXPECT_EQ (text (lilv_plugin_class_get_uri (lilv_plugin_get_class (p))), lv2 + "EnvelopePlugin");

    auto* author = lilv_plugin_get_author_name (p);
    EXPECT_EQ (text (author), "Quillfen");
    lilv_node_free (author);

    // No homepage and no e-mail: none is claimed.
    EXPECT_EQ (lilv_plugin_get_author_homepage (p), nullptr);
    EXPECT_EQ (lilv_plugin_get_author_email (p), nullptr);

    const auto* uri = lilv_plugin_get_uri (p);
    EXPECT_EQ (objects (uri, LILV_NS_LV2 "minorVersion"), std::set<std::string> { "0" });
    EXPECT_EQ (objects (uri, LILV_NS_LV2 "microVersion"), std::set<std::string> { "2" });

    // The maintainer and the release belong to the plug-in's project, where hosts find them.
    auto* project = lilv_plugin_get_project (p);
    ASSERT_NE (project, nullptr);
    EXPECT_EQ (objects (project, "http://usefulinc.com/ns/doap#name"), std::set<std::string> { "ToviDrell" });
    EXPECT_EQ (objects (project, "http://usefulinc.com/ns/doap#license"), std::set<std::string> { "http://spdx.org/licenses/AGPL-3.0-or-later" });
    auto* release = lilv_world_get (world().world, project, world().uri ("http://usefulinc.com/ns/doap#release"), nullptr);
    lilv_node_free (project);
    ASSERT_NE (release, nullptr);
    EXPECT_EQ (objects (release, "http://usefulinc.com/ns/doap#revision"), std::set<std::string> { TOVIDRELL_VERSION });
    lilv_node_free (release);
}

TEST (Lv2Metadata, FeaturesAndExtensions)
{
    const auto* p = plugin();
    ASSERT_NE (p, nullptr);

    auto* required = lilv_plugin_get_required_features (p);
    auto* optional = lilv_plugin_get_optional_features (p);
    auto* extensions = lilv_plugin_get_extension_data (p);

    // Nothing is required: lv2proc refuses a plug-in that requires any feature, and Traverso,
    // lv2apply and ecasound give none. Options, a bound on the block length and a URID map are
    // welcome: hosts such as ffmpeg, lv2file and PipeWire give some of them.
    EXPECT_EQ (asSet (required), std::set<std::string> {});
    EXPECT_EQ (asSet (optional), (std::set<std::string> { lv2 + "hardRTCapable", "http://lv2plug.in/ns/ext/options#options",
                                                          "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength",
                                                          "http://lv2plug.in/ns/ext/urid#map" }));
    EXPECT_EQ (asSet (extensions), std::set<std::string> { "http://lv2plug.in/ns/ext/state#interface" });

    lilv_nodes_free (required);
    lilv_nodes_free (optional);
    lilv_nodes_free (extensions);
}

TEST (Lv2Metadata, Ports)
{
    const auto* p = plugin();
    ASSERT_NE (p, nullptr);

    struct Port
    {
        const char* symbol;
        const char* kind; // "audio", "atom" or "control"
        bool input;
        const char* designation;
        std::set<std::string> properties;
        float minimum, maximum, defaultValue; // control ports
    };

    const std::string pg = "http://lv2plug.in/ns/ext/port-groups#";
    const std::string notOnGui = "http://lv2plug.in/ns/ext/port-props#notOnGUI";
    const Port expected[] {
        { "audio_in_1", "audio", true, "left", {}, 0, 0, 0 },
        { "audio_in_2", "audio", true, "right", {}, 0, 0, 0 },
        { "audio_out_1", "audio", false, "left", {}, 0, 0, 0 },
        { "audio_out_2", "audio", false, "right", {}, 0, 0, 0 },
        { "in", "atom", true, "control", { lv2 + "connectionOptional" }, 0, 0, 0 },
        { "out", "atom", false, "control", { lv2 + "connectionOptional" }, 0, 0, 0 },
        { "latency", "control", false, "latency", { lv2 + "reportsLatency", lv2 + "integer", lv2 + "connectionOptional", notOnGui }, 0, 0, 0 },
        { "freeWheeling", "control", true, "freeWheeling", { lv2 + "toggled", lv2 + "connectionOptional", notOnGui }, 0, 1, 0 },
        { "enabled", "control", true, "enabled", { lv2 + "toggled", lv2 + "connectionOptional", notOnGui }, 0, 1, 1 },
        { "mix", "control", true, "", {}, 0, 100, 100 },
    };

    ASSERT_EQ (lilv_plugin_get_num_ports (p), std::size (expected));

    for (uint32_t index = 0; index < std::size (expected); ++index)
    {
        const auto& e = expected[index];
        const auto* port = lilv_plugin_get_port_by_index (p, index);
        ASSERT_NE (port, nullptr);
        SCOPED_TRACE (e.symbol);

        EXPECT_EQ (text (lilv_port_get_symbol (p, port)), e.symbol);
        EXPECT_EQ (lilv_port_is_a (p, port, world().uri (lv2 + (e.input ? "InputPort" : "OutputPort"))), true);

        const auto kindClass = std::string (e.kind) == "audio"  ? lv2 + "AudioPort"
                               : std::string (e.kind) == "atom" ? std::string ("http://lv2plug.in/ns/ext/atom#AtomPort")
                                                                : lv2 + "ControlPort";
        EXPECT_TRUE (lilv_port_is_a (p, port, world().uri (kindClass)));

        auto* designation = lilv_port_get (p, port, world().uri (lv2 + "designation"));
        const auto designated = text (designation);
        if (*e.designation != 0)
            EXPECT_TRUE (designated == lv2 + e.designation || designated == pg + e.designation) << designated;
        else
            EXPECT_EQ (designation, nullptr) << designated;
        lilv_node_free (designation);

        auto* properties = lilv_port_get_properties (p, port);
        EXPECT_EQ (asSet (properties), e.properties);
        lilv_nodes_free (properties);

        if (std::string (e.kind) == "control" && e.input)
        {
            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (p, port, &defaultValue, &minimum, &maximum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), e.minimum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), e.maximum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), e.defaultValue);
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
            lilv_node_free (maximum);
        }
    }

    // The latency is counted in frames; the atom input takes time positions and parameter messages.
    const auto* latency = lilv_plugin_get_port_by_index (p, 6);
    auto* unit = lilv_port_get (p, latency, world().uri ("http://lv2plug.in/ns/extensions/units#unit"));
    EXPECT_EQ (text (unit), "http://lv2plug.in/ns/extensions/units#frame");
    lilv_node_free (unit);

    const auto* atomIn = lilv_plugin_get_port_by_index (p, 4);
    EXPECT_TRUE (lilv_port_supports_event (p, atomIn, world().uri ("http://lv2plug.in/ns/ext/time#Position")));
    EXPECT_TRUE (lilv_port_supports_event (p, atomIn, world().uri ("http://lv2plug.in/ns/ext/patch#Message")));

    // One group of inputs and one of outputs, as hosts that take only a stereo effect require.
    const auto mainInput = objects (lilv_plugin_get_uri (p), (pg + "mainInput").c_str());
    ASSERT_EQ (mainInput.size(), 1u);
    EXPECT_EQ (objects (lilv_plugin_get_uri (p), (pg + "mainOutput").c_str()).size(), 1u);
    EXPECT_TRUE (objects (world().uri (*mainInput.begin()), (pg + "sideChainOf").c_str()).empty());
}

TEST (Lv2Metadata, MixIsOneControlPortHostsCanShowSetAndAutomate)
{
    const auto* p = plugin();
    ASSERT_NE (p, nullptr);
    const auto* uri = lilv_plugin_get_uri (p);

    // A port, and no parameter besides, so that a host that shows both lists Mix once.
    EXPECT_TRUE (objects (uri, "http://lv2plug.in/ns/ext/patch#writable").empty());
    EXPECT_TRUE (objects (uri, "http://lv2plug.in/ns/ext/patch#readable").empty());
    EXPECT_TRUE (objects (world().uri (lv2test::mixUri()), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type").empty());

    auto* symbol = lilv_new_string (world().world, "mix");
    const auto* port = lilv_plugin_get_port_by_symbol (p, symbol);
    lilv_node_free (symbol);
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (lilv_port_get_index (p, port), lv2test::mixPort());

    auto* name = lilv_port_get_name (p, port);
    EXPECT_EQ (text (name), "Mix");
    lilv_node_free (name);

    // Percent, in the steps of a tenth that the other formats keep.
    auto* unit = lilv_port_get (p, port, world().uri ("http://lv2plug.in/ns/extensions/units#unit"));
    EXPECT_EQ (text (unit), "http://lv2plug.in/ns/extensions/units#pc");
    lilv_node_free (unit);
    auto* steps = lilv_port_get (p, port, world().uri ("http://lv2plug.in/ns/ext/port-props#rangeSteps"));
    ASSERT_NE (steps, nullptr);
    EXPECT_EQ (lilv_node_as_int (steps), 1001);
    lilv_node_free (steps);

    // Floats: Turtle reads "100" as an integer.
    LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
    lilv_port_get_range (p, port, &defaultValue, &minimum, &maximum);

    for (const auto* bound : { defaultValue, minimum, maximum })
    {
        ASSERT_NE (bound, nullptr);
        EXPECT_TRUE (lilv_node_is_float (bound));
    }

    EXPECT_EQ (text (defaultValue), "100.0");
    EXPECT_EQ (text (minimum), "0.0");
    EXPECT_EQ (text (maximum), "100.0");
    lilv_node_free (defaultValue);
    lilv_node_free (minimum);
    lilv_node_free (maximum);
}

TEST (Lv2Metadata, OneX11UiWithInstanceAccess)
{
    const auto* p = plugin();
    ASSERT_NE (p, nullptr);

    auto* uis = lilv_plugin_get_uis (p);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));

    EXPECT_EQ (text (lilv_ui_get_uri (ui)), "urn:quillfen:tovidrell:UI");
    EXPECT_EQ (asSet (lilv_ui_get_classes (ui)), std::set<std::string> { "http://lv2plug.in/ns/extensions/ui#X11UI" });

    const auto* uiUri = lilv_ui_get_uri (ui);
    lilv_world_load_resource (world().world, uiUri);
    EXPECT_EQ (objects (uiUri, LILV_NS_LV2 "requiredFeature"),
               (std::set<std::string> { "http://lv2plug.in/ns/extensions/ui#idleInterface", "http://lv2plug.in/ns/ext/urid#map",
                                        "http://lv2plug.in/ns/extensions/ui#parent", "http://lv2plug.in/ns/ext/instance-access" }));

    // ui:resize is deprecated both ways: the window's own size hints say it is fixed. A host that
    // records automation by touch learns when the knob is held.
    EXPECT_EQ (objects (uiUri, LILV_NS_LV2 "optionalFeature"),
               (std::set<std::string> { "http://lv2plug.in/ns/extensions/ui#noUserResize", "http://lv2plug.in/ns/ext/options#options",
                                        "http://lv2plug.in/ns/extensions/ui#touch" }));
    EXPECT_EQ (objects (uiUri, LILV_NS_LV2 "extensionData"),
               (std::set<std::string> { "http://lv2plug.in/ns/extensions/ui#idleInterface", "http://lv2plug.in/ns/ext/options#interface" }));
    lilv_uis_free (uis);
}

// A plug-in without programs has the framework's one unnamed program: no preset stands for it,
// so hosts list no nameless entry.
TEST (Lv2Metadata, NoNamelessPreset)
{
    auto* presetClass = world().uri ("http://lv2plug.in/ns/ext/presets#Preset");
    // Looks for presets that say they apply to this plug-in, the same relation hosts follow to
    // fill their preset lists.
    auto* presets = lilv_plugin_get_related (plugin(), presetClass);
    EXPECT_EQ (lilv_nodes_size (presets), 0u);
    lilv_nodes_free (presets);
}

} // namespace lv2test
