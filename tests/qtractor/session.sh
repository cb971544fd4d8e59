#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# One headless Qtractor session with a plug-in on a monitored audio track fed 1.0, following a
# JACK transport that this script's transport program drives and records:
#
#   tests/qtractor/session.sh SCENARIO FORMAT PATH OUTDIR
#
# FORMAT lv2 (PATH the bundle) or clap (PATH the .clap file). SCENARIO (120 BPM, 4/4, 48 kHz):
#   from-a-beat     rolls from frame 0
#   between-beats   rolls from frame 30000 (beat 1.25)
#   locate          rolls from 0 and is moved to frame 130000 (beat 5.42) after 2.3 s
#   pause           rolls from 0, stops after 2.3 s for 1 s and rolls on from there
#   tempo           rolls from 0; the tempo is 150 BPM from beat 8 on
#   mix-saved       rolls from 0 with Mix 37.5 in the session, has Qtractor save the session
#                   (saved.qtr, the roll in saved.bin), and rolls from 0 again in Qtractor started
#                   afresh on the file it saved
#   mix-ramp        rolls from 0 with an automation curve of Qtractor's on the plug-in's Mix: linear
#                   from 0 at beat 0 to 100 at beat 8 (its nodes in a curve file, as Qtractor keeps
#                   them: a MIDI file of controller values beside the session)
# OUTDIR gets capture.bin (tests/jack/transport.c says what it holds), Qtractor's and JACK's logs, and
# xruns: the periods JACK dropped during the capture. JACK runs the dummy driver at
# QTR_PERIOD frames (512 by default) without real-time scheduling, so a busy machine drops
# periods; the caller decides what a capture with any is worth.
# An LV2 plug-in may be the project's host recorder (tools/lv2-recorder): LV2_RECORDER_FILE then
# gets what Qtractor handed it.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 SCENARIO lv2|clap PATH OUTDIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
scenario="$1" format="$2" target="$(realpath "$3")"
mkdir -p "$4"
out="$(cd "$4" && pwd)"

curve="" params="" mix=""
case "$scenario" in
  from-a-beat|mix-ramp) moves=() ;;
  mix-saved) moves=() mix=37.5 ;;
  between-beats) moves=(--start 30000) ;;
  locate) moves=(--locate-at 2.3 --locate-to 130000) ;;
  pause) moves=(--pause-at 2.3 --pause-for 1) ;;
  tempo) moves=(--tempo-from-beat 8 --tempo 150) ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
case "$format" in
  lv2) type=LV2 key=Lv2Paths file="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$target/manifest.ttl" | head -n 1)" ;;
  clap) type=CLAP key=ClapPaths file="$target" ;;
  *) echo "unknown format $format" >&2; exit 2 ;;
esac
command -v qtractor >/dev/null || { echo "Qtractor is not installed (scripts/install-deps.sh qtractor)" >&2; exit 1; }

cc -O2 -Wall -o "$out/transport" "$here/../jack/transport.c" -ljack -lm
cc -shared -fPIC -O2 -o "$out/no-alsa-sequencer.so" "$here/no-alsa-sequencer.c"
# The metronome's sample: one click of 1 ms, so each marks its beat's first frame.
python3 -c "
import wave; w = wave.open('$out/click.wav', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
w.writeframes(b'\xff\x7f' * 48 + b'\0\0' * 4752)"
rm -rf "$out/cfg" "$out/data" "$out/run" "$out/capture.bin" "$out/mix-curve.mid"
mkdir -p "$out/cfg/rncbc.org" "$out/data" "$out/run"
chmod 700 "$out/run"

# Mix as Qtractor keeps it in its session. For the LV2 plug-in, the port's value, which Qtractor
# sets as it loads the session; the ramp starts the port where its curve starts. Qtractor queues a
# CLAP parameter's value from the session as an event and then clears its queue as it activates
# the plug-in, so the CLAP's Mix of 37.5 comes from a state of the plug-in's (a fixture of the
# state tests), as Qtractor keeps one: the bytes compressed by Qt's qCompress, in a config.
[ "$scenario" = mix-ramp ] && [ "$format" = lv2 ] && mix=0
case "$format:$mix" in
  lv2:?*) params="
     <params><param name=\"Mix\" index=\"9\">$mix</param></params>" ;;
  clap:37.5) params="
     <configs><config key=\"state\">$(python3 -c "
import base64, struct, zlib
state = open('$here/../fuzz/corpus/clap_state/mix-37.5', 'rb').read()
print(base64.b64encode(struct.pack('>I', len(state)) + zlib.compress(state)).decode())")</config></configs>" ;;
esac
if [ "$scenario" = mix-ramp ]; then
  # Qtractor finds a curve's parameter by its name and reads its nodes from the curve file's track:
  # controller 1, 0 at tick 0 and 127 (the top of the range) eight beats of 960 ticks later.
  python3 -c "
import struct
def vlq(n):
    out = [n & 0x7f]
    while n > 127:
        n >>= 7; out.insert(0, 0x80 | (n & 0x7f))
    return bytes(out)
track = vlq(0) + bytes([0xb0, 1, 0]) + vlq(8 * 960) + bytes([0xb0, 1, 127]) + vlq(0) + bytes([0xff, 0x2f, 0])
open('$out/mix-curve.mid', 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 1, 1, 960) + b'MTrk' + struct.pack('>I', len(track)) + track)"
  curve="
     <curve-file>
      <filename>mix-curve.mid</filename>
      <curve-items>
       <curve-item name=\"Mix\" index=\"0\" mode=\"Linear\">
        <type>CONTROLLER</type>
        <channel>0</channel>
        <param>1</param>
        <process>true</process>
        <capture>false</capture>
        <locked>false</locked>
        <logarithmic>false</logarithmic>
       </curve-item>
      </curve-items>
     </curve-file>"
fi

# Qtractor follows JACK's transport (mode Slave) and is not its timebase master; its audio
# metronome plays on a bus of its own, connected to the recorder below.
cat > "$out/cfg/rncbc.org/Qtractor.conf" <<EOF
[Options]
Transport\\TransportMode=1
Transport\\Timebase=false
Transport\\Metronome=true
Audio\\Metronome=true
Audio\\MetroBus=true
Audio\\MetroAutoConnect=false
Audio\\MasterAutoConnect=false
Midi\\Metronome=false
Midi\\DriftCorrect=false
Metronome\\BarFilename=$out/click.wav
Metronome\\BeatFilename=$out/click.wav
Display\\StdoutCapture=false

[AutoSave]
Enabled=false

[Plugins]
$key=$(dirname "$target")
OpenEditor=false
EOF
cat > "$out/session.qtr" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="tovidrell">
 <properties>
  <directory>$out</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-control>
    <transport-mode>input</transport-mode>
    <timebase>false</timebase>
   </audio-control>
   <audio-bus name="Master" mode="duplex">
    <monitor>false</monitor>
    <channels>2</channels>
    <auto-connect>false</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="Duck" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>false</mute>
    <solo>false</solo>
    <record>false</record>
    <monitor>true</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <plugins>
    <plugin type="$type">
     <filename>$file</filename>
     <index>0</index>
     <activated>true</activated>$params$curve
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF

export JACK_NO_START_SERVER=1 XDG_CONFIG_HOME="$out/cfg" \
  XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/data" XDG_RUNTIME_DIR="$out/run"
source "$here/../jack/sessions.sh"
trap end_session EXIT
start_jack_and_display "${QTR_PERIOD:-512}" 1280x900
sleep 1

# The transport's clients may register their ports after it prints its rate: connecting waits for
# the ports themselves, as a slow machine shows ("tbsrc:out_1 not a valid port").
transport_ports() {
  local listed port
  listed=$(jack_lsp 2>/dev/null)
  for port in tbsrc:out_1 tbsrc:out_2 tbrec:in_1 tbrec:in_2; do grep -qx "$port" <<< "$listed" || return 1; done
}

# Qtractor on session.qtr, the transport rolled and recorded into CAPTURE; the periods JACK
# dropped meanwhile are added to xruns. With "save", Qtractor then saves the session as its File
# menu does (on SIGUSR1, its session-manager signal) and ends; the session file is Qtractor's.
play() {
  local capture="$1" save="${2:-}" before after saved transport_pid
  LD_PRELOAD="$out/no-alsa-sequencer.so" qtractor "$out/session.qtr" >> "$out/qtractor.log" 2>&1 &
  host_pid=$!
  for _ in $(seq 300); do jack_lsp 2>/dev/null | grep -q '^Qtractor:Master/out_1$' && break; sleep 0.1; done
  sleep 3
  kill -0 "$host_pid" 2>/dev/null || { cat "$out/qtractor.log" >&2; echo "Qtractor exited while starting" >&2; exit 1; }
  if grep -q 'plugin not found' "$out/qtractor.log" || ! jack_lsp | grep -q '^Qtractor:Master/out_1$'; then
    cat "$out/qtractor.log" >&2
    echo "Qtractor did not load the $format plug-in" >&2
    exit 1
  fi

  (cd "$out" && exec ./transport "$capture" "${moves[@]}" > transport.log 2>&1) &
  transport_pid=$!
  pids=("$transport_pid" "${pids[@]}")
  for _ in $(seq 100); do grep -q '^sr=' "$out/transport.log" 2>/dev/null && break; sleep 0.1; done
  for _ in $(seq 300); do transport_ports && break; sleep 0.1; done
  transport_ports || { cat "$out/transport.log" >&2; echo "the transport's JACK ports did not appear" >&2; exit 1; }
  before=$(grep -c XRun "$out/jackd.log" || true)
  jack_connect tbsrc:out_1 Qtractor:Master/in_1
  jack_connect tbsrc:out_2 Qtractor:Master/in_2
  jack_connect Qtractor:Master/out_1 tbrec:in_1
  jack_connect Qtractor:Metronome/out_1 tbrec:in_2
  wait "$transport_pid"
  after=$(grep -c XRun "$out/jackd.log" || true)
  echo $(( $(cat "$out/xruns" 2>/dev/null || echo 0) + after - before )) > "$out/xruns"
  test -s "$out/$capture"

  [ "$save" = save ] || return 0
  saved=$(file_stamp "$out/session.qtr")
  kill -USR1 "$host_pid"
  saved_then_end_host "$out/session.qtr" "$saved" Qtractor
}

rm -f "$out/xruns" "$out/qtractor.log"
if [ "$scenario" = mix-saved ]; then
  # Saved by Qtractor at the Mix the session set, then reopened from Qtractor's own file.
  play saved.bin save
  cp "$out/session.qtr" "$out/saved.qtr"
  play capture.bin
else
  play capture.bin
fi
