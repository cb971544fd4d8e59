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

# Starts one and leaves its display number in DISPLAY_NUMBER and its process ID in XVFB_PID. The
# server picks a number it can lock and writes it once it listens, so another server that comes
# and goes meanwhile cannot take it; no client connects before the test's own (a client's atoms
# would stay until the server's reset, and a reset hangs up on new clients).
start_bare_xvfb() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    # The number is whole once its line ends.
    if [ "$(wc -l < "$number_file")" -ge 1 ]; then
      DISPLAY_NUMBER=$(tr -dc 0-9 < "$number_file")
      rm -f "$number_file"
      wait_for_socket "$DISPLAY_NUMBER"
      return
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  echo "the bare X server did not come up" >&2
  return 1
}
