// SPDX-License-Identifier: AGPL-3.0-or-later
// An LV2 plug-in that does nothing but write down what its host gives it: the features and
// options at instantiation, every port connection, and each run's length with the messages on
// its atom input. It stands in for the product under the product's own URI and description
// (the recording script lays its bundle out so), so a real host meets the same ports and asks
// for the same features. Its audio passes through unchanged.
//
// The record goes to the file named by LV2_RECORDER_FILE, one line per call; runs of the same
// length with no message and no connection change between them are counted on one line.

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { maxPorts = 64, maxBuffers = 64 };

// The ports as the product's description numbers them: the main inputs and outputs, the atom
// input and output, then the control ports, the latency output first.
enum { firstOutput = 2, atomIn = 4, atomOut = 5, latencyOut = 6, firstControl = 6 };

typedef struct
{
    FILE* out;
    LV2_URID_Map* map;
    LV2_URID_Unmap* unmap;
    void* ports[maxPorts];
    const void* buffers[maxBuffers]; // buffer n is the n-th distinct pointer the host connected
    int numBuffers;
    uint32_t numPorts;
    uint32_t repeatedLength;
    long repeats;
    int connectionsChanged;
    LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong, atomBool, atomUrid;
} Recorder;

static const char* known[] = {
    LV2_ATOM__Sequence, LV2_ATOM__Object, LV2_ATOM__Blank, LV2_ATOM__Float, LV2_ATOM__Double, LV2_ATOM__Int,
    LV2_ATOM__Long, LV2_ATOM__Bool, LV2_ATOM__URID, LV2_ATOM__Chunk, LV2_ATOM__String,
    "http://lv2plug.in/ns/ext/buf-size#maxBlockLength", "http://lv2plug.in/ns/ext/buf-size#minBlockLength",
    "http://lv2plug.in/ns/ext/buf-size#nominalBlockLength", "http://lv2plug.in/ns/ext/buf-size#sequenceSize",
    "http://lv2plug.in/ns/ext/parameters#sampleRate", "http://lv2plug.in/ns/extensions/ui#updateRate",
    "http://lv2plug.in/ns/extensions/ui#scaleFactor", "http://lv2plug.in/ns/ext/time#Position",
    "http://lv2plug.in/ns/ext/time#frame", "http://lv2plug.in/ns/ext/time#speed", "http://lv2plug.in/ns/ext/time#bar",
    "http://lv2plug.in/ns/ext/time#barBeat", "http://lv2plug.in/ns/ext/time#beat",
    "http://lv2plug.in/ns/ext/time#beatUnit", "http://lv2plug.in/ns/ext/time#beatsPerBar",
    "http://lv2plug.in/ns/ext/time#beatsPerMinute", "http://lv2plug.in/ns/ext/patch#Set",
    "http://lv2plug.in/ns/ext/patch#Get", "http://lv2plug.in/ns/ext/patch#property",
    "http://lv2plug.in/ns/ext/patch#value", "http://lv2plug.in/ns/ext/patch#subject",
    "http://lv2plug.in/ns/ext/midi#MidiEvent",
};

// URIDs are named by mapping the URIs this recorder knows, which is what a plug-in relies on;
// urid:unmap, where given, names the rest (PipeWire 0.3.65's unmap disagrees with its map).
static const char* nameOf (Recorder* r, LV2_URID urid, char* scratch, size_t size)
{
    if (r->map != NULL)
        for (size_t i = 0; i < sizeof (known) / sizeof (known[0]); ++i)
            if (r->map->map (r->map->handle, known[i]) == urid)
                return known[i];

    if (r->unmap != NULL)
    {
        const char* uri = r->unmap->unmap (r->unmap->handle, urid);
        if (uri != NULL)
            return uri;
    }

    snprintf (scratch, size, "urid:%" PRIu32, urid);
    return scratch;
}

static void writeValue (Recorder* r, LV2_URID type, uint32_t size, const void* body)
{
    char scratch[32];
    fprintf (r->out, "%s/%" PRIu32 "=", nameOf (r, type, scratch, sizeof scratch), size);

    if (type == r->atomUrid && size == 4)
        fprintf (r->out, "%s", nameOf (r, *(const LV2_URID*) body, scratch, sizeof scratch));
    else if ((type == r->atomInt || type == r->atomBool) && size == 4)
        fprintf (r->out, "%" PRId32, *(const int32_t*) body);
    else if ((type == r->atomInt || type == r->atomLong) && size == 8)
        fprintf (r->out, "%" PRId64, *(const int64_t*) body);
    else if (type == r->atomLong && size == 4)
        fprintf (r->out, "%" PRId32, *(const int32_t*) body);
    else if (type == r->atomFloat && size == 4)
        fprintf (r->out, "%.9g", (double) *(const float*) body);
    else if (type == r->atomDouble && size == 8)
        fprintf (r->out, "%.17g", *(const double*) body);
    else
        for (uint32_t i = 0; i < size; ++i)
            fprintf (r->out, "%02x", ((const uint8_t*) body)[i]);
}

static void flushRepeats (Recorder* r)
{
    if (r->repeats > 1)
        fprintf (r->out, "repeat %ld\n", r->repeats - 1);

    r->repeats = 0;
}

static int bufferNumber (Recorder* r, const void* data)
{
    for (int i = 0; i < r->numBuffers; ++i)
        if (r->buffers[i] == data)
            return i + 1;

    if (r->numBuffers == maxBuffers)
        return -1;

    r->buffers[r->numBuffers] = data;
    return ++r->numBuffers;
}

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    (void) d;
    (void) bundle;
    const char* path = getenv ("LV2_RECORDER_FILE");
    Recorder* r = calloc (1, sizeof (Recorder));
    r->out = fopen (path != NULL ? path : "/dev/stderr", "a");
    setvbuf (r->out, NULL, _IOLBF, 0);

    for (const LV2_Feature* const* f = features; f != NULL && *f != NULL; ++f)
    {
        if (strcmp ((*f)->URI, LV2_URID__map) == 0)
            r->map = (*f)->data;
        else if (strcmp ((*f)->URI, LV2_URID__unmap) == 0)
            r->unmap = (*f)->data;
    }

    if (r->map != NULL)
    {
        r->atomSequence = r->map->map (r->map->handle, LV2_ATOM__Sequence);
        r->atomObject = r->map->map (r->map->handle, LV2_ATOM__Object);
        r->atomBlank = r->map->map (r->map->handle, LV2_ATOM__Blank);
        r->atomFloat = r->map->map (r->map->handle, LV2_ATOM__Float);
        r->atomDouble = r->map->map (r->map->handle, LV2_ATOM__Double);
        r->atomInt = r->map->map (r->map->handle, LV2_ATOM__Int);
        r->atomLong = r->map->map (r->map->handle, LV2_ATOM__Long);
        r->atomBool = r->map->map (r->map->handle, LV2_ATOM__Bool);
        r->atomUrid = r->map->map (r->map->handle, LV2_ATOM__URID);
    }

    fprintf (r->out, "instantiate rate=%.17g\n", rate);

    for (const LV2_Feature* const* f = features; f != NULL && *f != NULL; ++f)
    {
        fprintf (r->out, "feature %s%s\n", (*f)->URI, (*f)->data == NULL ? " null" : "");

        if (strcmp ((*f)->URI, LV2_OPTIONS__options) == 0 && (*f)->data != NULL)
        {
            for (const LV2_Options_Option* o = (*f)->data; o->key != 0 || o->value != NULL; ++o)
            {
                char scratch[32];
                fprintf (r->out, "option context=%d subject=%" PRIu32 " key=%s ", (int) o->context, o->subject,
                         nameOf (r, o->key, scratch, sizeof scratch));
                writeValue (r, o->type, o->size, o->value);
                fputc ('\n', r->out);
            }
        }
    }

    return r;
}

static void connectPort (LV2_Handle h, uint32_t port, void* data)
{
    Recorder* r = h;

    // A host that connects a port again to the buffer it already has (Qtractor does before every
    // run) changes nothing the plug-in sees: it is not written down.
    if (port < maxPorts && port < r->numPorts && r->ports[port] == data && r->repeats > 0)
        return;

    if (port < maxPorts)
    {
        r->ports[port] = data;
        r->numPorts = port + 1 > r->numPorts ? port + 1 : r->numPorts;
    }

    if (r->repeats > 0)
        r->connectionsChanged = 1;

    flushRepeats (r);

    if (data == NULL)
        fprintf (r->out, "connect %" PRIu32 " null\n", port);
    else
        fprintf (r->out, "connect %" PRIu32 " buffer%d\n", port, bufferNumber (r, data));
}

static void activate (LV2_Handle h)
{
    Recorder* r = h;
    flushRepeats (r);
    fprintf (r->out, "activate\n");
}

static void deactivate (LV2_Handle h)
{
    Recorder* r = h;
    flushRepeats (r);
    fprintf (r->out, "deactivate\n");
}

static void writeObject (Recorder* r, const LV2_Atom_Object* object)
{
    char scratch[32];
    fprintf (r->out, " %s", nameOf (r, object->body.otype, scratch, sizeof scratch));

    LV2_ATOM_OBJECT_FOREACH (object, property)
    {
        fprintf (r->out, " %s|", nameOf (r, property->key, scratch, sizeof scratch)); // '|' is in no URI
        writeValue (r, property->value.type, property->value.size, LV2_ATOM_BODY_CONST (&property->value));
    }
}

static void run (LV2_Handle h, uint32_t frames)
{
    Recorder* r = h;

    for (int channel = 0; channel < 2; ++channel)
        if (r->ports[firstOutput + channel] != NULL && r->ports[channel] != NULL && r->ports[firstOutput + channel] != r->ports[channel])
            memmove (r->ports[firstOutput + channel], r->ports[channel], frames * sizeof (float));

    const LV2_Atom_Sequence* input = r->ports[atomIn];
    const int hasEvents = input != NULL && input->atom.type == r->atomSequence && input->atom.size > sizeof (LV2_Atom_Sequence_Body);

    if (! hasEvents && ! r->connectionsChanged && r->repeats > 0 && frames == r->repeatedLength)
    {
        ++r->repeats;
        return;
    }

    flushRepeats (r);
    r->connectionsChanged = 0;
    fprintf (r->out, "run %" PRIu32 " ports", frames);

    for (uint32_t p = 0; p < r->numPorts; ++p)
        fprintf (r->out, " %s", r->ports[p] == NULL ? "-" : "+");

    // The atom ports' headers as the host left them: the input's type and size, the output's room.
    for (int p = atomIn; p <= atomOut; ++p)
    {
        if (r->ports[p] != NULL)
        {
            const LV2_Atom* atom = r->ports[p];
            char scratch[32];
            fprintf (r->out, " %s=%s/%" PRIu32, p == atomIn ? "in" : "out", nameOf (r, atom->type, scratch, sizeof scratch), atom->size);
        }
    }

    for (uint32_t p = firstControl; p < r->numPorts && p < maxPorts; ++p)
        if (r->ports[p] != NULL)
            fprintf (r->out, " control%" PRIu32 "=%.9g", p, (double) *(const float*) r->ports[p]);

    fputc ('\n', r->out);

    if (hasEvents)
    {
        LV2_ATOM_SEQUENCE_FOREACH (input, event)
        {
            char scratch[32];
            fprintf (r->out, "event %" PRId64 " %s", event->time.frames, nameOf (r, event->body.type, scratch, sizeof scratch));

            if (event->body.type == r->atomObject || event->body.type == r->atomBlank)
                writeObject (r, (const LV2_Atom_Object*) &event->body);

            fputc ('\n', r->out);
        }
    }

    // An empty sequence tells the host nothing went out.
    if (r->ports[atomOut] != NULL)
    {
        LV2_Atom_Sequence* output = r->ports[atomOut];
        output->atom.type = r->atomSequence;
        output->atom.size = sizeof (LV2_Atom_Sequence_Body);
        output->body.unit = 0;
        output->body.pad = 0;
    }

    if (r->ports[latencyOut] != NULL)
        *(float*) r->ports[latencyOut] = 0.0f;

    r->repeatedLength = frames;
    r->repeats = 1;
}

static void cleanup (LV2_Handle h)
{
    Recorder* r = h;
    flushRepeats (r);
    fprintf (r->out, "cleanup\n");
    fclose (r->out);
    free (r);
}

static const void* extensionData (const char* uri)
{
    (void) uri;
    return NULL;
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static LV2_Descriptor descriptor = { NULL, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };
    descriptor.URI = getenv ("LV2_RECORDER_URI");
    return index == 0 && descriptor.URI != NULL ? &descriptor : NULL;
}
