#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# A host whose environment names no X display (a headless audio server, a render on a build
# machine) while a server listens on display :0: the plug-in must not connect to it. That server
# may be another session's, or one that goes away under the host and ends it. Run in a network
# namespace of its own, so that display :0's abstract socket is this test's listener.
#   no-display-named.sh RENDER_TOOL MODULE.vst3-binary CLAP_FILE LV2_BUNDLE
set -euo pipefail
[ "${1:-}" = --inside ] || exec unshare --net bash "$0" --inside "$@"
shift
render="$1" vst3="$2" clap="$3" lv2="$4"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# Display :0's abstract socket, counting every client that connects and hanging up on it.
python3 - "$work/connections" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind("\0/tmp/.X11-unix/X0")
server.listen(16)
open(sys.argv[1], "w").close()
while True:
    client, _ = server.accept()
    client.close()
    with open(sys.argv[1], "a") as f:
        f.write("connected\n")
PY
for _ in $(seq 100); do [ -e "$work/connections" ] && break; sleep 0.1; done

failed=0
for format in VST3 CLAP LV2; do
  case "$format" in
    VST3) args=("$vst3") ;;
    CLAP) args=(--clap "$clap") ;;
    LV2) args=(--lv2 "$lv2") ;;
  esac
  : > "$work/connections"
  if ! env -u DISPLAY "$render" "${args[@]}" "$work/out.wav" > "$work/render.log" 2>&1; then
    cat "$work/render.log"; echo "$format: the render failed"; failed=1; continue
  fi
  connections=$(wc -l < "$work/connections")
  if [ "$connections" -ne 0 ]; then
    echo "$format: the plug-in connected to display :0, which no one named ($connections times)"; failed=1
  else
    echo "$format: rendered without connecting to any display"
  fi
done
exit "$failed"
