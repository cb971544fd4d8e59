#include "BundleWorld.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lv2host
{
namespace fs = std::filesystem;

std::vector<std::string> specificationBundles (const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;

    for (const auto& entry : fs::directory_iterator (folder, error))
    {
        std::ifstream manifest (entry.path() / "manifest.ttl");
        std::stringstream text;
        text << manifest.rdbuf();
        const auto turtle = text.str();

        for (const auto* kind : { "lv2:Specification", "lv2core#Specification>", "owl:Ontology", "owl#Ontology>" })
        {
            if (turtle.find (kind) != std::string::npos)
            {
                found.push_back (entry.path().string());
                break;
            }
        }
    }

    std::sort (found.begin(), found.end());
    return found;
}

PrivateLv2Path::PrivateLv2Path (const std::vector<std::string>& bundles)
{
    std::string pattern = (fs::temp_directory_path() / "lv2path-XXXXXX").string();

    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot make a folder for a private LV2 path");

    folder = pattern;

    for (const auto& bundle : bundles)
    {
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
    std::vector<std::string> bundleAndSpecifications (const std::string& bundle, const std::string& specificationsFolder)
    {
        auto bundles = specificationBundles (specificationsFolder);
        bundles.push_back (bundle);
        return bundles;
    }
} // namespace

BundleWorld::BundleWorld (const std::string& bundle, const std::string& specificationsFolder)
    : path (bundleAndSpecifications (bundle, specificationsFolder)),
      world (path.path())
{
}

} // namespace lv2host
