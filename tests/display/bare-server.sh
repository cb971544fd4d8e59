#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Runs each of the bare-server tests on an X server of its own that no client has told of any
# atom, with xtrace between the test and the server, and fails on any error the server sends but
# those of the shared-memory extension (MIT-SHM): through the tracer the server now and then
# refuses to attach a client's segment (Access, then BadShmSeg for the images drawn through it),
# which it never does without the tracer; atoms are what this test is about.
#   tests/display/bare-server.sh BARE_SERVER_TESTS_BINARY
set -euo pipefail
binary="$1"
work="$(mktemp -d)"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# A display number whose socket and lock are free.
free_display() {
  local n
  while :; do
    n=$(( 300 + RANDOM % 600 ))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return; }
  done
}

wait_for_socket() {
  for _ in $(seq 1 100); do [ -S "/tmp/.X11-unix/X$1" ] && return 0; sleep 0.1; done
  echo "display :$1 did not come up" >&2; return 1
}

for format in Vst3 Lv2 Clap; do
  server=$(free_display)
  # No -noreset: the server forgets every atom a client made once its last client leaves.
  Xvfb ":$server" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  wait_for_socket "$server"

  proxy=$(free_display)
  log="$work/$format.xtrace"
  xtrace -n -k -d ":$server" -D ":$proxy" -o "$log" >/dev/null 2>&1 &
  pids+=($!)
  wait_for_socket "$proxy"

  echo "== $format editor on a bare X server (:$server, traced through :$proxy)"
  status=0
  DISPLAY=":$proxy" "$binary" --gtest_filter="BareServer.${format}*" || status=$?

  # The extension's request code and first error code on this server, asked once the test is done.
  shm="$(DISPLAY=":$server" xdpyinfo -queryExtensions | sed -n 's/.*MIT-SHM *(opcode: \([0-9]*\),.*base error: \([0-9]*\)).*/\1 \2/p')"
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  pids=()

  shm_request="${shm% *}" shm_error="${shm#* }"
  grep -E '^[0-9]+:>:[0-9a-f]+:Error' "$log" >"$work/errors" || true
  grep -vE "major=${shm_request:-none},|Error ${shm_error:-none}=" "$work/errors" >"$work/unexplained" || true
  if [ -s "$work/unexplained" ]; then
    echo "the X server answered the $format editor with errors:" >&2
    head -n 20 "$work/unexplained" >&2
    exit 1
  fi
  [ "$status" -eq 0 ] || exit "$status"
  echo "   no X error in $(grep -c ':<:' "$log") requests but $(wc -l < "$work/errors") of the shared-memory extension"
done
