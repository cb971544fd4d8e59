#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Debian 12's LV2 hosts that speak no atoms, run for real on a two-second file of constant 0.5
# at 48 kHz (stereo; mono for lv2apply, which takes one channel or one for each audio input):
#
#   tools/lv2-recorder/debian-hosts.sh record BUNDLE OUTDIR [HOST...]
#       what each host hands the plug-in, for the LV2 test host to play back: a stand-in bundle
#       takes the product's URI and description (its ports, features and options as hosts read
#       them) with the recorder as its binary, Mix set to 50 by the host's own means.
#       OUTDIR/HOST.txt gets the record (HostRecorder.c says what it holds), headed by the host's
#       version and command.
#   tools/lv2-recorder/debian-hosts.sh check BUNDLE [HOST...]
#       the plug-in itself in each host, with Mix set to 0, 50 and 100 by the host's own means: it
#       must load, run the file and leave the audio at the resting gain of that Mix (no host
#       sends a tempo), Mix 0 passing it to the bit; PipeWire, whose output goes to a null sink,
#       must play the whole file through it.
#
# Hosts: ffmpeg lv2file ecasound lv2apply gstreamer pipewire (all by default), each the Debian 12
# package of that name (lilv-utils for lv2apply, gstreamer1.0-plugins-bad and gstreamer1.0-tools
# for GStreamer's LV2 elements, pipewire-bin and wireplumber for PipeWire's filter-chain), with
# nothing else on its LV2 path. LV2_HOSTS_ROOT names another system's root to take lv2file from
# instead (with the dpkg database scripts/aarch64-sysroot.sh makes beside it), started under
# TOVIDRELL_EMULATOR: the arm64 lv2file on an arm64 plug-in.
# ecasound sets every control port to 0 unless told otherwise, the plug-in's "enabled" among them
# (which bypasses it), so it is given its controls as an ecasound user gives them: in port order,
# the latency output first, then freewheeling 0, enabled 1 and Mix. GStreamer shows the enable
# control's default as off, so it is given enabled=true beside mix.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
mode="${1:-}"
bundle="$(cd "$2" && pwd)"
case "$mode" in
  record) outdir="$(mkdir -p "$3" && cd "$3" && pwd)"; shift 3 ;;
  check) shift 2 ;;
  *) echo "usage: $0 record BUNDLE OUTDIR [HOST...] | check BUNDLE [HOST...]" >&2; exit 2 ;;
esac
hosts=("$@")
[ ${#hosts[@]} -gt 0 ] || hosts=(ffmpeg lv2file ecasound lv2apply gstreamer pipewire)
if [ -n "${LV2_HOSTS_ROOT:-}" ] && [ "${hosts[*]}" != lv2file ]; then
  echo "LV2_HOSTS_ROOT gives lv2file only" >&2; exit 2
fi

work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)"
stand_in="$work/lv2/ToviDrell.lv2"
if [ "$mode" = check ]; then
  mkdir -p "$work/lv2"
  cp -r "$bundle" "$stand_in"
else
  bash "$here/stand-in.sh" "$bundle" "$stand_in" > /dev/null
fi

# lv2apply takes a file of as many channels as the plug-in has audio inputs (2), or one.
python3 - "$work" <<'EOF'
import struct, sys, wave
for name, channels in (("in.wav", 2), ("in-mono.wav", 1)):
    with wave.open(sys.argv[1] + "/" + name, "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(48000)
        w.writeframes(struct.pack("<h", 16384) * channels * 96000)
EOF

export LV2_PATH="$work/lv2" LV2_RECORDER_URI="$uri"

run_host() {
  local host="$1" version="$2" mix="$3"; shift 3
  local record="$work/$host.txt"
  rm -f "$record" "$work/out.wav"
  echo "== $host ($version), Mix $mix"
  local runner=(timeout 120)
  ! declare -F "$1" >/dev/null || runner=() # a function of this script bounds its own commands
  LV2_RECORDER_FILE="$record" "${runner[@]}" "$@" > "$work/$host.log" 2>&1 || { cat "$work/$host.log"; echo "$host failed" >&2; return 1; }

  if [ "$mode" = check ]; then
    [ "$host" = pipewire ] && { echo "   played the whole file through the plug-in"; return 0; }
    python3 "$here/resting-gain.py" "$work/out.wav" "$mix" || { cat "$work/$host.log"; return 1; }
    return 0
  fi

  [ -s "$record" ] || { cat "$work/$host.log"; echo "$host never instantiated the plug-in" >&2; return 1; }
  { echo "# host $host $version"
    echo "# command ${*//$work/WORK}"
    cat "$record"; } > "$outdir/$host.txt"
  echo "   $(grep -c '^run' "$record") run lines -> $outdir/$host.txt"
}

hosts_root="${LV2_HOSTS_ROOT:-}"
package_version() {
  local admin=() format='${Package} ${Version}'
  [ -z "$hosts_root" ] || { admin=(--admindir="$hosts_root/../dpkg"); format+=' ${Architecture}'; }
  dpkg-query "${admin[@]}" -W -f="$format" "$1"
}

pipewire_filter_chain() {
  local mix="$1"
  # A PipeWire of its own, with WirePlumber to link its nodes (on a D-Bus session of its own):
  # the plug-in in a filter-chain, set up as PipeWire's documentation sets one up, between a
  # stream that plays the file and a null sink.
  local runtime="$work/pw-runtime" conf="$work/pw.conf"
  mkdir -p "$runtime"
  cat > "$conf" <<EOF
context.properties = { support.dbus = false  core.daemon = true  core.name = pipewire-0  default.clock.rate = 48000 }
context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert  support.* = support/libspa-support }
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-spa-node-factory }
  { name = libpipewire-module-link-factory }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-access  args = { } }
  { name = libpipewire-module-filter-chain
    args = {
      node.description = "ToviDrell"
      filter.graph = {
        nodes = [ { type = lv2  name = duck  plugin = "$uri"  control = { "mix" = $mix } } ]
        inputs = [ "duck:audio_in_1" "duck:audio_in_2" ]
        outputs = [ "duck:audio_out_1" "duck:audio_out_2" ]
      }
      audio.channels = 2
      audio.position = [ FL FR ]
      capture.props = { node.name = "tovidrell_in"  media.class = Audio/Sink }
      playback.props = { node.name = "tovidrell_out"  node.passive = true }
    }
  }
]
context.objects = [
  { factory = adapter  args = { factory.name = support.null-audio-sink  node.name = null-sink  media.class = Audio/Sink
                                audio.position = [ FL FR ]  node.driver = true  priority.driver = 30000 } }
]
EOF
  cat > "$work/pw-session.sh" <<EOF
export XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime"
pipewire -c "$conf" > "$work/pipewire-daemon.log" 2>&1 &
daemon=\$!
for _ in \$(seq 1 50); do [ -S "$runtime/pipewire-0" ] && break; sleep 0.1; done
wireplumber > "$work/wireplumber.log" 2>&1 &
manager=\$!
sleep 2
timeout 60 pw-cat --playback --target tovidrell_in "$work/in.wav"
status=\$?
kill -0 \$daemon || { echo "the PipeWire daemon died"; status=1; }
kill \$manager \$daemon
wait
exit \$status
EOF
  timeout 120 dbus-run-session -- bash "$work/pw-session.sh"
}

mixes=(0 50 100)
[ "$mode" = check ] || mixes=(50)

for host in "${hosts[@]}"; do
  for mix in "${mixes[@]}"; do
    case "$host" in
      ffmpeg) run_host ffmpeg "$(package_version ffmpeg)" "$mix" \
        ffmpeg -nostdin -y -i "$work/in.wav" -af "lv2=plugin=$(echo "$uri" | sed 's/:/\\\\:/g'):controls=mix=$mix" "$work/out.wav" ;;
      lv2file) run_host lv2file "$(package_version lv2file)" "$mix" \
        ${hosts_root:+${TOVIDRELL_EMULATOR:-}} "$hosts_root${hosts_root:+/usr/bin/}lv2file" -i "$work/in.wav" -o "$work/out.wav" -c 1:audio_in_1 -c 2:audio_in_2 -p "mix:$mix" "$uri" ;;
      ecasound) run_host ecasound "$(package_version ecasound)" "$mix" \
        ecasound -q -f:16,2,48000 -i "$work/in.wav" -o "$work/out.wav" -elv2:"$uri",0,0,1,"$mix" ;;
      lv2apply) run_host lv2apply "$(package_version lilv-utils)" "$mix" \
        lv2apply -i "$work/in-mono.wav" -o "$work/out.wav" -c mix "$mix" "$uri" ;;
      gstreamer) run_host gstreamer "$(package_version gstreamer1.0-plugins-bad)" "$mix" \
        gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! audioconvert \
          ! "$(echo "$uri" | tr -c 'a-zA-Z0-9\n' '-')" mix="$mix" enabled=true \
          ! audioconvert dithering=none ! audio/x-raw,format=S16LE ! wavenc ! filesink location="$work/out.wav" ;;
      pipewire) run_host pipewire "$(package_version pipewire-bin)" "$mix" pipewire_filter_chain "$mix" ;;
      *) echo "unknown host: $host" >&2; exit 2 ;;
    esac
  done
done
