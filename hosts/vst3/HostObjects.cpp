// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Host.h"

#include <algorithm>
#include <cstring>

namespace vst3host
{

//==============================================================================
class ParameterChanges::Queue final : public U::Implements<U::Directly<Vst::IParamValueQueue>>
{
public:
    explicit Queue (Vst::ParamID idIn) : id (idIn) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;

        sampleOffset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultOk;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

void ParameterChanges::add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue normalised)
{
    int32 index = 0;
    int32 pointIndex = 0;

    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, normalised, pointIndex);
}

void ParameterChanges::clear()
{
    for (size_t i = 0; i < used; ++i)
        static_cast<Queue*> (queues[i].get())->points.clear();

    used = 0;
}

void ParameterChanges::reserve (size_t parameters, size_t pointsEach)
{
    while (queues.size() < parameters)
        queues.push_back (owned (new Queue (Vst::kNoParamId)));

    for (auto& queue : queues)
        static_cast<Queue*> (queue.get())->points.reserve (pointsEach);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;

    return queues[static_cast<size_t> (index)].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < used; ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = static_cast<int32> (i);
            return queues[i].get();
        }
    }

    // A queue a cleared list kept is used again: a host that reserved enough allocates nothing.
    if (used == queues.size())
        queues.push_back (owned (new Queue (id)));

    static_cast<Queue*> (queues[used].get())->id = id;
    index = static_cast<int32> (used++);
    return queues[static_cast<size_t> (index)].get();
}

//==============================================================================
tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id)
{
    edits.push_back ({ 'b', id, 0.0 });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    edits.push_back ({ 'p', id, valueNormalized });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id)
{
    edits.push_back ({ 'e', id, 0.0 });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32)
{
    return kResultOk;
}

} // namespace vst3host
