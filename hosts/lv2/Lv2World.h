// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What every LV2 host holds before it instantiates anything: its URID map and the lilv world of
// the bundles on its search path.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lv2host
{

/** The host's URID map, shared by the plug-in and its UI. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    mutable std::mutex lock;
    std::deque<std::string> uris; // URID n is uris[n - 1]; a deque keeps the strings in place
    std::map<std::string, LV2_URID, std::less<>> urids;
};

/** The lilv world: the LV2 vocabularies and the bundles on a search path. */
class World
{
public:
    /** Loads every bundle on the path (directories separated by ':', as LV2_PATH). */
    explicit World (const std::string& lv2Path);
    ~World();

    /** The plug-in with this URI, or null. */
    const LilvPlugin* findPlugin (const std::string& uri) const;

    /** A URI node that this world owns until it goes. */
    const LilvNode* uri (const std::string& text);

    /** An input control port as a host's generic control shows it: its name and declared range. */
    struct ControlPort
    {
        uint32_t index = 0;
        std::string symbol;
        double minimum = 0.0, maximum = 1.0;
    };

    /** The input control port with this lv2:name; false if the plug-in has none. */
    bool findControlPort (const LilvPlugin* plugin, const std::string& name, ControlPort& found);

    LilvWorld* const world;

    World (const World&) = delete;
    World& operator= (const World&) = delete;

private:
    std::map<std::string, LilvNode*> nodes;
};

} // namespace lv2host
