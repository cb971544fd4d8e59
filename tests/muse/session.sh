#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# One headless MusE session with the LV2 plug-in in the effect rack of an audio input fed 1.0,
# following a JACK transport that tests/jack/transport.c drives and records:
#
#   tests/muse/session.sh SCENARIO BUNDLE OUTDIR
#
# SCENARIO (120 BPM, 4/4, 48 kHz; MusE's division 384 ticks a quarter unless named):
#   from-a-beat     rolls from frame 0
#   ticks1536       the same with MusE's division at 1536
#   between-beats   rolls from frame 30000 (beat 1.25)
#   locate          rolls from 0 and is moved to frame 30000 (beat 1.25) after 3.3 s
#   pause           rolls from 0, stops after 2.3 s for 1 s and rolls on from there
#   tempo           rolls from 0; MusE's own tempo map goes to 90 BPM at bar 3 (beat 8, frame
#                   192000): MusE takes its tempo from its map, never from JACK
#   wave            a wave track playing a file of 1.0 in place of the input
#   mix-ramp        rolls from frame 0 with a lane in the track's automation that ramps the plug-in's
#                   Mix from 0 at frame 0 to 100 at frame 192000 (eight beats)
#   mix-saved       rolls from frame 0 with Mix 37.5 in the project, has MusE save it (Ctrl+S in its
#                   main window: saved.med, the roll in saved.bin), and rolls from 0 again in MusE
#                   started afresh on the file it saved
# MusE (4.1, `muse -j -J -F`) follows the JACK transport and is not its timebase master. Its
# settings, project and LV2 path (the bundle and the LV2 vocabularies, nothing else) are made in
# OUTDIR, which gets capture.bin (tests/jack/transport.c says what it holds: the plug-in's two
# output channels), MusE's and JACK's logs, and xruns: the periods JACK dropped during the
# capture. JACK runs the dummy driver at MUSE_PERIOD frames (512 by default) without real-time
# scheduling, so a busy machine drops periods; the caller decides what such a capture is worth.
# The bundle may be a stand-in with the project's host recorder (tools/lv2-recorder): with
# LV2_RECORDER_URI and LV2_RECORDER_FILE set, the file gets what MusE handed it.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SCENARIO BUNDLE OUTDIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
scenario="$1" bundle="$(realpath "$2")"
mkdir -p "$3"
out="$(cd "$3" && pwd)"
[ -f "$bundle/manifest.ttl" ] || { echo "not an LV2 bundle: $bundle" >&2; exit 2; }
uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)"

division=384 moves=() source=input tempo_change="" ramp=0 mix=""
case "$scenario" in
  from-a-beat) ;;
  ticks1536) division=1536 ;;
  between-beats) moves=(--start 30000) ;;
  locate) moves=(--locate-at 3.3 --locate-to 30000) ;;
  pause) moves=(--pause-at 2.3 --pause-for 1) ;;
  tempo) tempo_change="3072:90" ;; # bar 3 = beat 8 = tick 3072 at 384 a quarter
  wave) source=wave ;;
  mix-ramp) ramp=1 ;;
  mix-saved) mix=37.5 ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
command -v muse >/dev/null || { echo "MusE is not installed (scripts/install-deps.sh test)" >&2; exit 1; }

rm -rf "$out/cfg" "$out/data" "$out/run" "$out/lv2" "$out/empty" "$out/capture.bin" "$out/go"
mkdir -p "$out/cfg/MusE/MusE" "$out/data" "$out/run" "$out/lv2" "$out/empty"
chmod 700 "$out/run"
cc -O2 -Wall -o "$out/transport" "$here/../jack/transport.c" -ljack -lm
# The LV2 vocabularies (the bundles without a binary), so that lilv knows the standard terms.
for vocabulary in /usr/lib/lv2/*.lv2; do
  [ -z "$(find -L "$vocabulary" -name '*.so' -print -quit)" ] && ln -s "$vocabulary" "$out/lv2/"
done
ln -s "$bundle" "$out/lv2/$(basename "$bundle")"

# MusE's settings: the few that matter here; MusE follows JACK's transport without being its master.
cat > "$out/cfg/MusE/MusE/MusE-seq.cfg" <<EOF
<?xml version="1.0"?>
<muse version="3.3">
  <configuration>
    <pluginLadspaPathList>$out/empty</pluginLadspaPathList>
    <pluginDssiPathList>$out/empty</pluginDssiPathList>
    <pluginVstsPathList>$out/empty</pluginVstsPathList>
    <pluginLinuxVstsPathList>$out/empty</pluginLinuxVstsPathList>
    <pluginLv2PathList>$out/lv2</pluginLv2PathList>
    <enableAlsaMidiDriver>0</enableAlsaMidiDriver>
    <division>$division</division>
    <useJackTransport>1</useJackTransport>
    <timebaseMaster>0</timebaseMaster>
    <extSync>0</extSync>
    <enableLatencyCorrection>0</enableLatencyCorrection>
    <autoSave>0</autoSave>
    <showSplashScreen>0</showSplashScreen>
    <didYouKnow>0</didYouKnow>
    <projectBaseFolder>$out/data</projectBaseFolder>
  </configuration>
</muse>
EOF

# The project: the plug-in on one track, routed to "Out 1" and from there to the recorder.
if [ "$source" = input ]; then
  kind=AudioInput name=In part=""
  routes='    <Route channel="0"><source type="1" name="tbsrc:out_1"/><dest name="In"/></Route>
    <Route channel="1"><source type="1" name="tbsrc:out_2"/><dest name="In"/></Route>'
else
  kind=wavetrack name=Wave routes=""
  # 30 s of 32-bit float 1.0, stereo.
  python3 -c "
import struct; n = 48000 * 30; d = struct.pack('<f', 1.0) * (2 * n)
open('$out/one.wav', 'wb').write(b'RIFF' + struct.pack('<I', 4 + 24 + 12 + 8 + len(d)) + b'WAVEfmt '
  + struct.pack('<IHHIIHH', 16, 3, 2, 48000, 48000 * 8, 8, 32) + b'fact' + struct.pack('<II', 4, n)
  + b'data' + struct.pack('<I', len(d)) + d)"
  part="      <part><name>one</name><poslen sample=\"0\" len=\"1440000\"/><selected>0</selected><color>0</color>
        <event><poslen sample=\"0\" len=\"1440000\"/><frame>0</frame><file>$out/one.wav</file></event></part>"
fi
# Each tempo entry lasts until tick "at" (21474837: the end), its value in microseconds a quarter.
tempo='<tempo at="21474837"><tick>0</tick><val>500000</val></tempo>'
if [ -n "$tempo_change" ]; then
  tick="${tempo_change%%:*}" micros=$(( 60000000 / ${tempo_change#*:} ))
  tempo="<tempo at=\"$tick\"><tick>0</tick><val>500000</val></tempo>
      <tempo at=\"21474837\"><tick>$tick</tick><val>$micros</val></tempo>"
fi
controllers='      <controller id="0" cur="1" color="#ff0000" visible="0"></controller>
      <controller id="1" cur="0" color="#ff0000" visible="0"></controller>
      <controller id="2" cur="0" color="#ff0000" visible="0"></controller>'
track_state='      <record>0</record> <mute>0</mute> <solo>0</solo> <off>0</off>'
# A lane of the plug-in's Mix in the track's automation, read as the song plays: MusE numbers a
# rack plug-in's controls from (its slot + 1) * 4096 in the order of its control input ports
# (freewheeling, enabled, Mix), and keeps a lane as frame and value pairs.
plugin_controllers="" automation=0
if [ "$ramp" = 1 ]; then
  automation=1
  plugin_controllers='      <controller id="4098" cur="0" color="#ff0000" visible="1">0 0, 192000 100, </controller>'
fi
# The plug-in's Mix as MusE keeps a control's value in its project.
plugin_controls=""
[ -n "$mix" ] && plugin_controls="
        <control name=\"Mix\" val=\"$mix\"/>
      "
cat > "$out/session.med" <<EOF
<?xml version="1.0"?>
<muse version="3.3">
  <song>
    <info></info> <showinfo>0</showinfo> <automation>1</automation>
    <cpos>0</cpos> <rpos>36864</rpos> <lpos>0</lpos>
    <master>1</master> <loop>0</loop> <punchin>0</punchin> <punchout>0</punchout> <record>0</record>
    <solo>0</solo> <type>1</type> <recmode>0</recmode> <cycle>0</cycle> <click>0</click> <quantize>0</quantize>
    <len>230400</len> <follow>1</follow> <sampleRate>48000</sampleRate>
    <AudioOutput>
      <name>Out 1</name>
$track_state
      <channels>2</channels> <locked>0</locked> <prefader>0</prefader> <sendMetronome>0</sendMetronome>
      <automation>0</automation>
$controllers
    </AudioOutput>
    <$kind>
      <name>$name</name>
$track_state
      <channels>2</channels> <locked>0</locked> <selected>1</selected> <prefader>0</prefader>
      <sendMetronome>0</sendMetronome> <automation>$automation</automation>
      <plugin uri="$uri" label="$uri" channel="2">$plugin_controls</plugin>
$controllers
$plugin_controllers
$part
    </$kind>
    <Route channel="0"><source name="Out 1"/><dest type="1" name="tbrec:in_1"/></Route>
    <Route channel="1"><source name="Out 1"/><dest type="1" name="tbrec:in_2"/></Route>
$routes
    <Route><source name="$name"/><dest name="Out 1"/></Route>
    <tempolist fix="500000">
      $tempo
    </tempolist>
    <siglist><sig at="21474836"><tick>0</tick><nom>4</nom><denom>4</denom></sig></siglist>
  </song>
</muse>
EOF

export JACK_NO_START_SERVER=1 XDG_CONFIG_HOME="$out/cfg" \
  XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/data" XDG_RUNTIME_DIR="$out/run" LV2_PATH="$out/lv2" \
  LADSPA_PATH="$out/empty" DSSI_PATH="$out/empty" LXVST_PATH="$out/empty" VST_PATH="$out/empty"
source "$here/../jack/sessions.sh"
trap end_session EXIT
start_jack_and_display "${MUSE_PERIOD:-512}" 1600x1000

routes=("MusE:Out 1-0|tbrec:in_1" "MusE:Out 1-1|tbrec:in_2")
[ "$source" = input ] && routes+=("MusE:In-0|tbsrc:out_1" "MusE:In-1|tbsrc:out_2")
connected() { # every route above is connected (jack_lsp -c: a port, then its peers indented)
  local links route
  links=$(jack_lsp -c 2>/dev/null | awk '/^[^ ]/ { port = $0; next } { sub(/^ +/, ""); print port "|" $0 }')
  for route in "${routes[@]}"; do grep -qxF "$route" <<< "$links" || return 1; done
}
not_found() { xdotool search --name '^Plugin not found' > /dev/null 2>&1; } # MusE's box stops the load

# MusE on session.med, the transport rolled and recorded into CAPTURE; the periods JACK dropped
# meanwhile are added to xruns. With "save", MusE then saves the project as a user does, with
# Ctrl+S in its main window, and ends; the project file is MusE's.
play() {
  local capture="$1" save="${2:-}" before after saved transport_pid window
  rm -f "$out/go"
  # The transport first: MusE connects its routes to it while it loads the project.
  (cd "$out" && exec ./transport "$capture" --wait-for "$out/go" "${moves[@]}" > transport.log 2>&1) &
  transport_pid=$!
  pids=("$transport_pid" "${pids[@]}")
  for _ in $(seq 100); do grep -q '^sr=' "$out/transport.log" 2>/dev/null && break; sleep 0.1; done
  grep -q '^sr=' "$out/transport.log" || { cat "$out/transport.log" "$out/jackd.log" >&2; echo "the transport did not start" >&2; exit 1; }
  (cd "$out" && exec muse -j -J -F session.med >> muse.log 2>&1) &
  host_pid=$!

  for _ in $(seq 300); do
    kill -0 "$host_pid" 2>/dev/null && ! not_found || break
    grep -q 'Start application loop' "$out/muse.log" && connected && break
    sleep 0.1
  done
  sleep 2
  kill -0 "$host_pid" 2>/dev/null || { cat "$out/muse.log" >&2; echo "MusE exited while starting" >&2; exit 1; }
  if not_found || grep -qE 'Plugin not found|Error initializing plugin|cannot instantiate' "$out/muse.log"; then
    cat "$out/muse.log" >&2
    echo "MusE did not load $uri" >&2
    exit 1
  fi
  connected || { jack_lsp -c >&2; echo "MusE's routes did not connect" >&2; exit 1; }

  before=$(grep -c XRun "$out/jackd.log" || true)
  touch "$out/go"
  wait "$transport_pid"
  after=$(grep -c XRun "$out/jackd.log" || true)
  echo $(( $(cat "$out/xruns" 2>/dev/null || echo 0) + after - before )) > "$out/xruns"
  test -s "$out/$capture"

  [ "$save" = save ] || return 0
  saved=$(file_stamp "$out/session.med")
  window=$(xdotool search --onlyvisible --pid "$host_pid" --name 'MusE' 2>/dev/null | head -n 1)
  [ -n "$window" ] || { echo "no MusE window to save from" >&2; exit 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+s
  saved_then_end_host "$out/session.med" "$saved" MusE
}

rm -f "$out/xruns" "$out/muse.log"
if [ "$scenario" = mix-saved ]; then
  # Saved by MusE at the Mix the project set, then reopened from MusE's own file.
  play saved.bin save
  cp "$out/session.med" "$out/saved.med"
  play capture.bin
else
  play capture.bin
fi
