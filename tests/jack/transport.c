// SPDX-License-Identifier: AGPL-3.0-or-later
// The JACK side of a headless host's session (Qtractor, MusE): the transport's timebase master,
// a source of constant 1.0 for the track's input, and a recorder of two channels: the track's
// output and, in Qtractor, its audio metronome, whose clicks mark Qtractor's own beat frames.
//
//   transport OUTFILE [--start FRAME] [--bpm BPM] [--pre S] [--roll S] [--post S]
//             [--locate-at S --locate-to FRAME] [--pause-at S --pause-for S]
//             [--tempo-from-beat BEAT --tempo BPM] [--wait-for FILE]
//
// The transport rolls from FRAME for S seconds (after --pre seconds stopped, then --post more
// stopped). --locate-at moves it while it rolls; --pause-at stops it there and starts it again
// where it stopped; --tempo-from-beat changes the tempo from that beat on (the map stays
// continuous in beats). OUTFILE: rate, frames and cycles (uint32 each), both channels (float32),
// then per cycle the transport frame, the state (0 stopped, 1 rolling, 3 starting), whether a
// bar-beat-tick position was valid (int32 each) and its tempo (float64). --wait-for holds the
// session, after the two seconds in which the caller connects the ports, until FILE exists: a
// host that connects its own ports while it loads needs this program's ports first.
#include <jack/jack.h>
#include <jack/transport.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static jack_client_t *source, *recorder;
static jack_port_t *outputs[2], *inputs[2];
static float* audio[2];
static int32_t *cycleFrame, *cycleState, *cycleValid;
static double* cycleBpm;
static size_t capacity, frames, cycles, cycleCapacity;
static volatile int recording;
static double bpm = 120.0, laterBpm = 0.0, changeBeat = -1.0;

// Beats at a frame, on the tempo map: bpm up to changeBeat, laterBpm from there.
static double beatsAt (double frame, double rate)
{
    const double perFrame = bpm / (60.0 * rate);

    if (changeBeat < 0.0 || frame * perFrame <= changeBeat)
        return frame * perFrame;

    return changeBeat + (frame - changeBeat / perFrame) * laterBpm / (60.0 * rate);
}

static double tempoAt (double frame, double rate)
{
    return (changeBeat >= 0.0 && beatsAt (frame, rate) > changeBeat) ? laterBpm : bpm;
}

static void timebase (jack_transport_state_t state, jack_nframes_t n, jack_position_t* p, int moved, void* arg)
{
    (void) state; (void) n; (void) moved; (void) arg;
    const long ticks = (long) floor (beatsAt ((double) p->frame, p->frame_rate) * 1920.0 + 0.5);
    const long beat = ticks / 1920;
    p->valid = JackPositionBBT;
    p->beats_per_bar = 4;
    p->beat_type = 4;
    p->ticks_per_beat = 1920;
    p->beats_per_minute = tempoAt ((double) p->frame, p->frame_rate);
    p->bar = (int32_t) (beat / 4 + 1);
    p->beat = (int32_t) (beat % 4 + 1);
    p->tick = (int32_t) (ticks % 1920);
    p->bar_start_tick = (double) (beat / 4) * 4 * 1920.0;
}

static int processSource (jack_nframes_t n, void* arg)
{
    (void) arg;
    for (int c = 0; c < 2; ++c)
    {
        float* out = jack_port_get_buffer (outputs[c], n);
        for (jack_nframes_t i = 0; i < n; ++i)
            out[i] = 1.0f;
    }
    return 0;
}

static int processRecorder (jack_nframes_t n, void* arg)
{
    (void) arg;
    if (! recording || frames + n > capacity || cycles >= cycleCapacity)
        return 0;

    jack_position_t p;
    const jack_transport_state_t state = jack_transport_query (recorder, &p);

    for (int c = 0; c < 2; ++c)
        memcpy (audio[c] + frames, jack_port_get_buffer (inputs[c], n), n * sizeof (float));

    cycleFrame[cycles] = (int32_t) p.frame;
    cycleState[cycles] = (int32_t) state;
    cycleValid[cycles] = (p.valid & JackPositionBBT) ? 1 : 0;
    cycleBpm[cycles] = (p.valid & JackPositionBBT) ? p.beats_per_minute : 0.0;
    ++cycles;
    frames += n;
    return 0;
}

static void sleepFor (double seconds)
{
    if (seconds > 0.0)
        usleep ((useconds_t) (seconds * 1e6));
}

static const char* textOption (int argc, char** argv, const char* name)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (strcmp (argv[i], name) == 0)
            return argv[i + 1];
    return NULL;
}

static double option (int argc, char** argv, const char* name, double fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (strcmp (argv[i], name) == 0)
            return atof (argv[i + 1]);
    return fallback;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf (stderr, "usage: transport OUTFILE [options]\n");
        return 2;
    }

    const double start = option (argc, argv, "--start", 0.0), pre = option (argc, argv, "--pre", 1.0),
                 roll = option (argc, argv, "--roll", 8.5), post = option (argc, argv, "--post", 1.0),
                 locateAt = option (argc, argv, "--locate-at", -1.0), locateTo = option (argc, argv, "--locate-to", 0.0),
                 pauseAt = option (argc, argv, "--pause-at", -1.0), pauseFor = option (argc, argv, "--pause-for", 1.0);
    bpm = option (argc, argv, "--bpm", 120.0);
    changeBeat = option (argc, argv, "--tempo-from-beat", -1.0);
    laterBpm = option (argc, argv, "--tempo", bpm);

    jack_status_t status;
    source = jack_client_open ("tbsrc", JackNoStartServer, &status);
    recorder = jack_client_open ("tbrec", JackNoStartServer, &status);
    if (source == NULL || recorder == NULL)
    {
        fprintf (stderr, "no JACK server\n");
        return 1;
    }

    const double rate = jack_get_sample_rate (recorder);
    capacity = (size_t) ((pre + roll + post + (pauseAt >= 0.0 ? pauseFor : 0.0) + 2.0) * rate);
    cycleCapacity = capacity / 16;
    for (int c = 0; c < 2; ++c)
        audio[c] = calloc (capacity, sizeof (float));
    cycleFrame = calloc (cycleCapacity, sizeof (int32_t));
    cycleState = calloc (cycleCapacity, sizeof (int32_t));
    cycleValid = calloc (cycleCapacity, sizeof (int32_t));
    cycleBpm = calloc (cycleCapacity, sizeof (double));

    outputs[0] = jack_port_register (source, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outputs[1] = jack_port_register (source, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    inputs[0] = jack_port_register (recorder, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (recorder, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (source, processSource, NULL);
    jack_set_process_callback (recorder, processRecorder, NULL);
    if (jack_set_timebase_callback (source, 0, timebase, NULL) != 0)
    {
        fprintf (stderr, "could not become the timebase master\n");
        return 1;
    }
    jack_activate (source);
    jack_activate (recorder);
    printf ("sr=%.0f bufsize=%u\n", rate, jack_get_buffer_size (recorder));
    fflush (stdout);

    jack_transport_stop (source);
    jack_transport_locate (source, (jack_nframes_t) start);
    usleep (300000);
    sleep (2); // the caller connects the ports meanwhile
    const char* waitFor = textOption (argc, argv, "--wait-for");
    while (waitFor != NULL && access (waitFor, F_OK) != 0)
        usleep (100000);
    recording = 1;
    sleepFor (pre);
    fprintf (stderr, "transport start at %.0f\n", start);
    jack_transport_start (source);

    // The events while rolling, in order of time.
    double done = 0.0;
    if (locateAt >= 0.0 && locateAt < roll)
    {
        sleepFor (locateAt - done);
        done = locateAt;
        jack_transport_locate (source, (jack_nframes_t) locateTo);
        fprintf (stderr, "located to %.0f while rolling\n", locateTo);
    }
    if (pauseAt >= 0.0 && pauseAt < roll)
    {
        sleepFor (pauseAt - done);
        done = pauseAt;
        jack_transport_stop (source);
        fprintf (stderr, "stopped for %.1f s\n", pauseFor);
        sleepFor (pauseFor);
        jack_transport_start (source);
        fprintf (stderr, "started again\n");
    }
    sleepFor (roll - done);
    jack_transport_stop (source);
    fprintf (stderr, "transport stop\n");
    sleepFor (post);
    recording = 0;
    usleep (100000);
    jack_deactivate (recorder);
    jack_deactivate (source);

    FILE* f = fopen (argv[1], "wb");
    if (f == NULL)
        return 1;
    const uint32_t header[3] = { (uint32_t) rate, (uint32_t) frames, (uint32_t) cycles };
    fwrite (header, sizeof (uint32_t), 3, f);
    fwrite (audio[0], sizeof (float), frames, f);
    fwrite (audio[1], sizeof (float), frames, f);
    fwrite (cycleFrame, sizeof (int32_t), cycles, f);
    fwrite (cycleState, sizeof (int32_t), cycles, f);
    fwrite (cycleValid, sizeof (int32_t), cycles, f);
    fwrite (cycleBpm, sizeof (double), cycles, f);
    fclose (f);
    printf ("wrote %zu frames, %zu cycles\n", frames, cycles);
    jack_client_close (recorder);
    jack_client_close (source);
    return 0;
}
