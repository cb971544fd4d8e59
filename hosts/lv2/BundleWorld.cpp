// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BundleWorld.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace lv2host
{
namespace fs = std::filesystem;

namespace
{
    // Plain substring search, so a word counts wherever it stands in the text, inside a longer
    // name too.
    bool mentionsAny (const std::string& text, std::initializer_list<const char*> words)
    {
        return std::any_of (words.begin(), words.end(), [&] (const char* w) { return text.find (w) != std::string::npos; });
    }
} // namespace

std::vector<std::string> vocabularyBundles (const std::string& folder)
{
    std::vector<std::string> found;
    // Opening a missing folder sets this code and leaves the loop nothing to visit, so the result
    // is empty and no exception is thrown.
    std::error_code error;

    for (const auto& entry : fs::directory_iterator (folder, error))
    {
        // An entry without a manifest gives an empty text, which mentions no word and so drops out
        // below.
        std::ifstream manifest (entry.path() / "manifest.ttl");
        std::stringstream text;
        text << manifest.rdbuf();
        const auto turtle = text.str();

        // Words are given in prefixed form and as the end of a full URI, since Turtle may use
        // either. A manifest with both a minorVersion and an lv2:Plugin is a plug-in's and stays
        // out.
        if (mentionsAny (turtle, { "minorVersion", "owl:Ontology", "owl#Ontology>" })
            && ! mentionsAny (turtle, { "lv2:Plugin", "lv2core#Plugin>" }))
            found.push_back (entry.path().string());
    }

    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort (found.begin(), found.end());
    return found;
}

PrivateLv2Path::PrivateLv2Path (const std::vector<std::string>& bundles)
{
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it can change.
    std::string pattern = (fs::temp_directory_path() / "lv2path-XXXXXX").string();

    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot make a folder for a private LV2 path");

    folder = pattern;

    for (const auto& bundle : bundles)
    {
        // A relative link would be resolved from the new folder, so the target is made absolute. A
        // path ending in a slash has no file name: "/a/b.lv2/" takes "b.lv2" from its parent path.
        const fs::path target = fs::absolute (bundle).lexically_normal();
        const auto name = target.has_filename() ? target.filename() : target.parent_path().filename();
        fs::create_directory_symlink (target, fs::path (folder) / name);
    }
}

PrivateLv2Path::~PrivateLv2Path()
{
    std::error_code ignored;
    fs::remove_all (folder, ignored); // removes the links, not what they point to
}

namespace
{
    std::vector<std::string> bundleAndVocabularies (const std::string& bundle, const std::string& vocabularyFolder)
    {
        auto bundles = vocabularyBundles (vocabularyFolder);
        bundles.push_back (bundle);
        return bundles;
    }
} // namespace

BundleWorld::BundleWorld (const std::string& bundle, const std::string& vocabularyFolder)
    : path (bundleAndVocabularies (bundle, vocabularyFolder)),
      world (path.path())
{
}

} // namespace lv2host
