# SPDX-License-Identifier: AGPL-3.0-or-later
# Sourced by the test scripts that need an X server of their own, one that no client has yet
# told of any atom (no -noreset either: it forgets every atom a client made once its last
# client leaves).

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

# Starts one on DISPLAY_NUMBER (a free one) and leaves its process ID in XVFB_PID.
start_bare_xvfb() {
  DISPLAY_NUMBER=$(free_display)
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  wait_for_socket "$DISPLAY_NUMBER"
}
