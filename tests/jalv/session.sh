#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# One headless jalv session: Debian 12's jalv (its console host, on JACK) runs the LV2 plug-in with
# Mix set by jalv's own option (-c mix=MIX), fed 1.0, following a JACK transport that
# tests/jack/transport.c drives and records (120 BPM, 4/4, 48 kHz, rolling from frame 0):
#
#   tests/jalv/session.sh MIX BUNDLE OUTDIR
#
# OUTDIR gets capture.bin (tests/jack/transport.c says what it holds), jalv's and JACK's logs,
# and xruns: the periods JACK dropped during the capture (the caller decides what a capture with
# any is worth).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 MIX BUNDLE OUTDIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
mix="$1" bundle="$(realpath "$2")"
mkdir -p "$3"
out="$(cd "$3" && pwd)"
command -v jalv > /dev/null || { echo "jalv is not installed (scripts/install-deps.sh test)" >&2; exit 1; }
uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)"

cc -O2 -Wall -o "$out/transport" "$here/../jack/transport.c" -ljack -lm
rm -rf "${out:?}/capture.bin" "${out:?}/home" && mkdir -p "$out/home"

LV2_PATH="$(dirname "$bundle")"
export JACK_NO_START_SERVER=1 HOME="$out/home" LV2_PATH
source "$here/../jack/sessions.sh"
trap end_session EXIT
start_jack_and_display 512 640x480
# No display for the plug-in: jalv shows no editor here.
unset DISPLAY

# jalv reads commands from its standard input and must not meet its end: a pipe this script holds
# open.
rm -f "$out/stdin" && mkfifo "$out/stdin"
exec {commands}<> "$out/stdin"
jalv -x -n tovidrell -c "mix=$mix" "$uri" < "$out/stdin" > "$out/jalv.log" 2>&1 &
host_pid=$!
pids=("$host_pid" "${pids[@]}")
ports() { # PORT...: each is registered
  local listed port
  listed=$(jack_lsp 2>/dev/null)
  for port in "$@"; do grep -qx "$port" <<< "$listed" || return 1; done
}
for _ in $(seq 300); do ports tovidrell:audio_in_1 tovidrell:audio_out_1 && break; sleep 0.1; done
ports tovidrell:audio_in_1 tovidrell:audio_in_2 tovidrell:audio_out_1 tovidrell:audio_out_2 \
  || { cat "$out/jalv.log" >&2; echo "jalv did not run the plug-in" >&2; exit 1; }

(cd "$out" && exec ./transport capture.bin > transport.log 2>&1) &
transport_pid=$!
pids=("$transport_pid" "${pids[@]}")
for _ in $(seq 300); do ports tbsrc:out_1 tbsrc:out_2 tbrec:in_1 tbrec:in_2 && break; sleep 0.1; done
ports tbsrc:out_1 tbsrc:out_2 tbrec:in_1 tbrec:in_2 \
  || { cat "$out/transport.log" >&2; echo "the transport's JACK ports did not appear" >&2; exit 1; }
before=$(grep -c XRun "$out/jackd.log" || true)
jack_connect tbsrc:out_1 tovidrell:audio_in_1
jack_connect tbsrc:out_2 tovidrell:audio_in_2
jack_connect tovidrell:audio_out_1 tbrec:in_1
wait "$transport_pid"
after=$(grep -c XRun "$out/jackd.log" || true)
echo $(( after - before )) > "$out/xruns"
test -s "$out/capture.bin"
