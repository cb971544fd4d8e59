// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Lv2Host.h"

#include <string>
#include <vector>

namespace lv2host
{

/** The bundles in a folder that define LV2's vocabularies or the schemas they use, as lv2-dev
    installs them in /usr/lib/lv2: their manifest gives a vocabulary's version or declares an
    owl:Ontology, and declares no plug-in. Plug-in bundles beside them are left out. Sorted. */
std::vector<std::string> vocabularyBundles (const std::string& folder);

/** An LV2 search path of one folder that holds only the given bundles (as links), so a
    world loaded from it meets no other plug-in: not a copy of the same plug-in installed
    system-wide, nor another plug-in whose metadata has faults of its own. The folder
    goes with this object. */
class PrivateLv2Path
{
public:
    explicit PrivateLv2Path (const std::vector<std::string>& bundles);
    ~PrivateLv2Path();

    const std::string& path() const { return folder; }

    PrivateLv2Path (const PrivateLv2Path&) = delete;
    PrivateLv2Path& operator= (const PrivateLv2Path&) = delete;

private:
    std::string folder;
};

/** A lilv world of one plug-in bundle and the LV2 vocabularies of a system folder,
    and nothing else: what a test, a benchmark or a demo of that bundle needs. */
class BundleWorld
{
public:
    explicit BundleWorld (const std::string& bundle, const std::string& vocabularyFolder = "/usr/lib/lv2");

private:
    PrivateLv2Path path; // first: the world reads plug-in data through it until the world goes

public:
    World world;
};

} // namespace lv2host
