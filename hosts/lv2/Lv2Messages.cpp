// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Messages.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <cmath>

namespace lv2host
{

struct Vocabulary::Forge
{
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence;
};

TimePosition TimePosition::atQuarterNote (double quarterNotes, double bpm, double speed, int32_t unit, double perBar)
{
    TimePosition p;
    p.speed = speed;
    p.beatsPerMinute = bpm;
    p.beatUnit = unit;
    p.beatsPerBar = perBar;
    p.beat = quarterNotes * unit / 4.0;
    p.bar = static_cast<int64_t> (std::floor (p.beat / perBar));
    p.barBeat = p.beat - static_cast<double> (p.bar) * perBar;
    return p;
}

//==============================================================================
Vocabulary::Vocabulary (UridMap& m)
    : atomFloat (m.map (LV2_ATOM__Float)),
      atomDouble (m.map (LV2_ATOM__Double)),
      atomInt (m.map (LV2_ATOM__Int)),
      atomLong (m.map (LV2_ATOM__Long)),
      atomUrid (m.map (LV2_ATOM__URID)),
      atomObject (m.map (LV2_ATOM__Object)),
      atomBlank (m.map (LV2_ATOM__Blank)),
      atomSequence (m.map (LV2_ATOM__Sequence)),
      atomChunk (m.map (LV2_ATOM__Chunk)),
      patchSet (m.map (LV2_PATCH__Set)),
      patchGet (m.map (LV2_PATCH__Get)),
      patchSubject (m.map (LV2_PATCH__subject)),
      patchProperty (m.map (LV2_PATCH__property)),
      patchValue (m.map (LV2_PATCH__value)),
      timePosition (m.map (LV2_TIME__Position)),
      timeFrame (m.map (LV2_TIME__frame)),
      timeSpeed (m.map (LV2_TIME__speed)),
      timeBar (m.map (LV2_TIME__bar)),
      timeBarBeat (m.map (LV2_TIME__barBeat)),
      timeBeat (m.map (LV2_TIME__beat)),
      timeBeatUnit (m.map (LV2_TIME__beatUnit)),
      timeBeatsPerBar (m.map (LV2_TIME__beatsPerBar)),
      timeBeatsPerMinute (m.map (LV2_TIME__beatsPerMinute)),
      forge (std::make_unique<Forge>())
{
    lv2_atom_forge_init (&forge->forge, &m.mapFeature);
}

Vocabulary::~Vocabulary() = default;

//==============================================================================
MessageWriter::MessageWriter (Vocabulary& vocabulary, uint8_t* buffer, size_t size) : ids (vocabulary)
{
    lv2_atom_forge_set_buffer (&ids.forge->forge, buffer, size);
    lv2_atom_forge_sequence_head (&ids.forge->forge, &ids.forge->sequence, 0);
}

MessageWriter::~MessageWriter()
{
    lv2_atom_forge_pop (&ids.forge->forge, &ids.forge->sequence);
}

void MessageWriter::timePosition (const TimePosition& position)
{
    auto* forge = &ids.forge->forge;
    lv2_atom_forge_frame_time (forge, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (forge, &object, 0, ids.timePosition);
    if (position.sendsFrame)
    {
        lv2_atom_forge_key (forge, ids.timeFrame);
        lv2_atom_forge_long (forge, position.frame);
    }

    lv2_atom_forge_key (forge, ids.timeSpeed);
    lv2_atom_forge_float (forge, static_cast<float> (position.speed));

    // Audacity sends where it is and whether it plays, nothing musical.
    if (position.fields != TimePosition::Fields::frameAndSpeed)
        musicalPosition (position);

    lv2_atom_forge_pop (forge, &object);
}

void MessageWriter::musicalPosition (const TimePosition& position)
{
    auto* forge = &ids.forge->forge;

    if (position.fields == TimePosition::Fields::runningBeat)
    {
        lv2_atom_forge_key (forge, ids.timeBeat);
        lv2_atom_forge_double (forge, position.beat);
    }
    else if (position.fields == TimePosition::Fields::qtractor)
    {
        // As recorded from Qtractor 0.9.31 (tests/lv2/hosts/qtractor-*.txt): bar 2's third beat in
        // 4/4 is bar 2, barBeat 8, beat 3.
        lv2_atom_forge_key (forge, ids.timeBar);
        lv2_atom_forge_long (forge, position.bar);
        lv2_atom_forge_key (forge, ids.timeBarBeat);
        lv2_atom_forge_float (forge, static_cast<float> (static_cast<double> (position.bar) * position.beatsPerBar));
        lv2_atom_forge_key (forge, ids.timeBeat);
        lv2_atom_forge_double (forge, std::floor (position.barBeat) + 1.0);
    }
    else
    {
        lv2_atom_forge_key (forge, ids.timeBar);
        lv2_atom_forge_long (forge, position.bar);
        lv2_atom_forge_key (forge, ids.timeBarBeat);
        lv2_atom_forge_float (forge, static_cast<float> (position.barBeat));
    }

    if (position.fields == TimePosition::Fields::carla)
    {
        lv2_atom_forge_key (forge, ids.timeBeat);
        lv2_atom_forge_double (forge, std::floor (position.barBeat));
    }

    lv2_atom_forge_key (forge, ids.timeBeatUnit);
    lv2_atom_forge_int (forge, position.beatUnit);
    lv2_atom_forge_key (forge, ids.timeBeatsPerBar);
    lv2_atom_forge_float (forge, static_cast<float> (position.beatsPerBar));
    lv2_atom_forge_key (forge, ids.timeBeatsPerMinute);
    lv2_atom_forge_float (forge, static_cast<float> (position.beatsPerMinute));
}

void MessageWriter::patchGet (LV2_URID property, LV2_URID subject)
{
    auto* forge = &ids.forge->forge;
    lv2_atom_forge_frame_time (forge, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (forge, &object, 0, ids.patchGet);

    if (subject != 0)
    {
        lv2_atom_forge_key (forge, ids.patchSubject);
        lv2_atom_forge_urid (forge, subject);
    }

    if (property != 0)
    {
        lv2_atom_forge_key (forge, ids.patchProperty);
        lv2_atom_forge_urid (forge, property);
    }

    lv2_atom_forge_pop (forge, &object);
}

void MessageWriter::patchSet (const ParameterPoint& point)
{
    auto* forge = &ids.forge->forge;
    lv2_atom_forge_frame_time (forge, point.frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (forge, &object, 0, ids.patchSet);
    lv2_atom_forge_key (forge, ids.patchProperty);
    lv2_atom_forge_urid (forge, point.property);
    lv2_atom_forge_key (forge, ids.patchValue);
    lv2_atom_forge_float (forge, point.value);
    lv2_atom_forge_pop (forge, &object);
}

void readPatchSets (const Vocabulary& ids, const uint8_t* atomOutput, PatchSetCallback callback, void* context)
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOutput);

    if (sequence->atom.type != ids.atomSequence)
        return;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != ids.atomObject && event->body.type != ids.atomBlank)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != ids.patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, ids.patchProperty, &property, ids.patchValue, &value, 0);

        if (property == nullptr || property->type != ids.atomUrid || value == nullptr)
            continue;

        if (value->type == ids.atomFloat)
            callback (context, reinterpret_cast<const LV2_Atom_URID*> (property)->body, reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        else if (value->type == ids.atomDouble)
            callback (context, reinterpret_cast<const LV2_Atom_URID*> (property)->body,
                      static_cast<float> (reinterpret_cast<const LV2_Atom_Double*> (value)->body));
    }
}

} // namespace lv2host
