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

source "$(dirname "$0")/bare-xvfb.sh"

for format in Vst3 Lv2 Clap; do
  start_bare_xvfb
  server=$DISPLAY_NUMBER
  pids+=("$XVFB_PID")

  proxy=$(free_display)
  log="$work/$format.xtrace"
  xtrace -n -k -d ":$server" -D ":$proxy" -o "$log" >/dev/null 2>&1 &
  pids+=($!)
  wait_for_socket "$proxy"

  echo "== $format editor on a bare X server (:$server, traced through :$proxy)"
  status=0
  # Under the build's emulator, if any.
  DISPLAY=":$proxy" ${TOVIDRELL_EMULATOR:-} "$binary" --gtest_filter="BareServer.${format}*" || status=$?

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
