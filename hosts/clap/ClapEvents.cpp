// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace claphost
{
// Gives C++ event storage the C callbacks that CLAP expects and turns the neutral transport into a
// CLAP event. Each list stores its own address in ctx, through which the captureless lambdas find
// the events again, so a list works only while its object stays where it was constructed. Input
// events are read in the order they were added; nothing sorts them.
InputEvents::InputEvents()
{
    clapList.ctx = this;
    clapList.size = [] (const clap_input_events* list)
    { return static_cast<uint32_t> (static_cast<const InputEvents*> (list->ctx)->events.size()); };
    clapList.get = [] (const clap_input_events* list, uint32_t index) -> const clap_event_header*
    {
        const auto& stored = static_cast<const InputEvents*> (list->ctx)->events;
        // The pointer leads into the vector and holds only until the next add or clear.
        return index < stored.size() ? &stored[index].header : nullptr;
    };
}

void InputEvents::addParamValue (clap_id id, double value, uint32_t time, void* cookie)
{
    AnyEvent event {};
    event.paramValue.header = { sizeof (clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.paramValue.param_id = id;
    event.paramValue.cookie = cookie;
    // In CLAP -1 is a wildcard: the value applies to the whole parameter, not to one note, port,
    // channel or key.
    event.paramValue.note_id = -1;
    event.paramValue.port_index = -1;
    event.paramValue.channel = -1;
    event.paramValue.key = -1;
    event.paramValue.value = value;
    add (event);
}

OutputEvents::OutputEvents (size_t room) : events (room)
{
    clapList.ctx = this;
    clapList.try_push = [] (const clap_output_events* list, const clap_event_header* event)
    {
        auto& self = *static_cast<OutputEvents*> (list->ctx);

        // The size is checked before the copy because the plug-in states it: too small has no full
        // header, too large would overrun the slot. A full list refuses too.
        if (event == nullptr || event->size < sizeof (clap_event_header) || event->size > sizeof (AnyEvent) || self.count == self.events.size())
            return false;

        std::memcpy (&self.events[self.count++], event, event->size);
        return true;
    };
}

//==============================================================================
namespace
{
    // Rounds to the nearest step: half a beat becomes 1073741824.
    clap_beattime toBeatTime (double quarterNotes) { return std::llround (quarterNotes * static_cast<double> (CLAP_BEATTIME_FACTOR)); }
} // namespace

double onBeatGrid (double quarterNotes)
{
    return static_cast<double> (toBeatTime (quarterNotes)) / static_cast<double> (CLAP_BEATTIME_FACTOR);
}

clap_event_transport toClapTransport (const Transport& t)
{
    clap_event_transport clap {};
    clap.header = { sizeof (clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    clap.flags = CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    clap.tsig_num = 4;
    clap.tsig_denom = 4;

    if (t.playing)
        clap.flags |= CLAP_TRANSPORT_IS_PLAYING;

    if (t.hasTempo)
    {
        clap.flags |= CLAP_TRANSPORT_HAS_TEMPO;
        clap.tempo = t.tempo;
    }

    if (t.hasPosition)
    {
        clap.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
        clap.song_pos_beats = toBeatTime (t.quarterNotes);
        // Bars are four quarter notes, matching the 4/4 above. Position 9.5 lies in bar 2, which
        // starts at 8; floor puts -1 in bar -1, starting at -4.
        const auto bar = std::floor (t.quarterNotes / 4.0);
        clap.bar_number = static_cast<int32_t> (bar);
        clap.bar_start = toBeatTime (bar * 4.0);

        // Seconds follow from beats only with a tempo above zero: 8 quarter notes at 120 BPM are 4
        // seconds.
        if (t.hasTempo && t.tempo > 0.0)
        {
            clap.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
            clap.song_pos_seconds = std::llround (t.quarterNotes * 60.0 / t.tempo * static_cast<double> (CLAP_SECTIME_FACTOR));
        }
    }

    return clap;
}

} // namespace claphost
