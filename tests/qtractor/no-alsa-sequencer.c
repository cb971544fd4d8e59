// SPDX-License-Identifier: AGPL-3.0-or-later
// Preloaded into Qtractor where there is no ALSA sequencer (no /dev/snd/seq, as on a build
// machine): Qtractor will not start a session without one, although its audio goes through JACK.
// "default" opens a client with no ports, no peers, no input and no queue; any other name fails,
// so Qtractor does not watch for hardware ports.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <string.h>

static int client, ports;

int snd_seq_open (snd_seq_t** handle, const char* name, int streams, int mode)
{
    (void) streams; (void) mode;
    if (name == NULL || strcmp (name, "default") != 0)
        return -ENOENT;
    *handle = (snd_seq_t*) &client;
    return 0;
}

#define SUCCEEDS(f, ...) int f (__VA_ARGS__) { return 0; }
#define FAILS(f, ...) int f (__VA_ARGS__) { return -ENOENT; }
SUCCEEDS (snd_seq_close, snd_seq_t* a)
SUCCEEDS (snd_seq_set_client_name, snd_seq_t* a, const char* b)
SUCCEEDS (snd_seq_alloc_queue, snd_seq_t* a)
SUCCEEDS (snd_seq_free_queue, snd_seq_t* a, int b)
SUCCEEDS (snd_seq_control_queue, snd_seq_t* a, int b, int c, int d, snd_seq_event_t* e)
SUCCEEDS (snd_seq_delete_simple_port, snd_seq_t* a, int b)
SUCCEEDS (snd_seq_drain_output, snd_seq_t* a)
SUCCEEDS (snd_seq_drop_input, snd_seq_t* a)
SUCCEEDS (snd_seq_drop_output, snd_seq_t* a)
SUCCEEDS (snd_seq_event_input_pending, snd_seq_t* a, int b)
SUCCEEDS (snd_seq_event_output, snd_seq_t* a, snd_seq_event_t* b)
SUCCEEDS (snd_seq_event_output_direct, snd_seq_t* a, snd_seq_event_t* b)
SUCCEEDS (snd_seq_poll_descriptors_count, snd_seq_t* a, short b)
SUCCEEDS (snd_seq_poll_descriptors, snd_seq_t* a, struct pollfd* b, unsigned int c, short d)
SUCCEEDS (snd_seq_remove_events, snd_seq_t* a, snd_seq_remove_events_t* b)
SUCCEEDS (snd_seq_set_port_info, snd_seq_t* a, int b, snd_seq_port_info_t* c)
SUCCEEDS (snd_seq_set_queue_tempo, snd_seq_t* a, int b, snd_seq_queue_tempo_t* c)
SUCCEEDS (snd_seq_set_queue_timer, snd_seq_t* a, int b, snd_seq_queue_timer_t* c)
SUCCEEDS (snd_seq_subscribe_port, snd_seq_t* a, snd_seq_port_subscribe_t* b)
SUCCEEDS (snd_seq_unsubscribe_port, snd_seq_t* a, snd_seq_port_subscribe_t* b)
// Qtractor fails a MIDI bus whose own port it cannot read.
SUCCEEDS (snd_seq_get_port_info, snd_seq_t* a, int b, snd_seq_port_info_t* c)
FAILS (snd_seq_get_any_client_info, snd_seq_t* a, int b, snd_seq_client_info_t* c)
FAILS (snd_seq_get_any_port_info, snd_seq_t* a, int b, int c, snd_seq_port_info_t* d)
FAILS (snd_seq_get_queue_status, snd_seq_t* a, int b, snd_seq_queue_status_t* c)
FAILS (snd_seq_get_queue_tempo, snd_seq_t* a, int b, snd_seq_queue_tempo_t* c)
FAILS (snd_seq_query_next_client, snd_seq_t* a, snd_seq_client_info_t* b)
FAILS (snd_seq_query_next_port, snd_seq_t* a, snd_seq_port_info_t* b)
FAILS (snd_seq_query_port_subscribers, snd_seq_t* a, snd_seq_query_subscribe_t* b)

int snd_seq_event_input (snd_seq_t* a, snd_seq_event_t** event)
{
    (void) a;
    *event = NULL;
    return -EAGAIN;
}

int snd_seq_client_id (snd_seq_t* a)
{
    (void) a;
    return 128;
}

int snd_seq_create_simple_port (snd_seq_t* a, const char* name, unsigned int caps, unsigned int type)
{
    (void) a; (void) name; (void) caps; (void) type;
    return ports++;
}
