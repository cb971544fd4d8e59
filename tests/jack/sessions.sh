# SPDX-License-Identifier: AGPL-3.0-or-later
# What the headless sessions in real hosts share (tests/qtractor, tests/muse), sourced by their
# scripts: a session's JACK server and display, its end, and a run of sessions measured again
# while JACK drops periods.

# A dummy JACK server at 48 kHz with periods of PERIOD frames, without real-time scheduling, and
# an Xvfb of WIDTHxHEIGHT, their logs in $out. Sets DISPLAY and JACK_DEFAULT_SERVER (take_jack_name);
# their processes go into pids, which end_session ends. The server must take a client before
# anything else starts: on a busy machine it can take many seconds to start, and a host started
# before it answers cannot open its client. One that never answers is ended and another started.
# Two JACK servers that start at the same moment (two sessions at once) break each other's shared
# memory, so a server starts only while it holds a lock that every session's start takes.
start_jack_and_display() {
  local period="$1" screen="$2" jack_pid try lock
  pids=()
  : > "$out/jackd.log"
  take_jack_name
  exec {lock}> "${TMPDIR:-/tmp}/tovidrell-jackd-start.lock"
  flock "$lock"
  for try in 1 2 3; do
    clear_dead_jack_registry
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "$period" >> "$out/jackd.log" 2>&1 &
    jack_pid=$!
    for _ in $(seq 300); do
      jack_lsp > /dev/null 2>&1 && break
      kill -0 "$jack_pid" 2>/dev/null || break
      sleep 0.1
    done
    if jack_lsp > /dev/null 2>&1; then
      exec {lock}>&-
      pids+=("$jack_pid")
      start_display "$screen"
      return
    fi
    kill "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
    rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* 2>/dev/null || true
  done
  exec {lock}>&-
  cat "$out/jackd.log" >&2
  echo "no JACK server answered" >&2
  return 1
}

# JACK keeps a registry of at most eight servers in shared memory and frees the entry of a server
# that died without closing (one that was killed) only when a server of the same name starts: a
# session that named its server afresh each time would leak an entry each time it was killed,
# and after eight no server starts on the machine ("Too many servers already active"). Sessions
# therefore take one of eight names they reuse, each held by a lock for as long as any process of
# the session lives.
take_jack_name() {
  local n
  for n in 0 1 2 3 4 5 6 7; do
    exec {jack_name_lock}> "${TMPDIR:-/tmp}/tovidrell-jack-$n.lock"
    if flock -n "$jack_name_lock"; then
      export JACK_DEFAULT_SERVER="tovidrell-$n"
      return 0
    fi
    exec {jack_name_lock}>&-
  done
  echo "all eight JACK server names are taken by sessions that still run" >&2
  return 1
}

# Entries of other names (other programs, or rigs before the names were reused) can still fill
# the registry. While no JACK server runs on the machine at all, every entry is a dead one, and
# JACK makes the registry afresh when it is gone. Called under the start lock.
clear_dead_jack_registry() {
  pgrep -x jackd > /dev/null 2>&1 && return 0
  grep -q "Too many servers already active" "$out/jackd.log" 2>/dev/null || return 0
  rm -f /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-* /dev/shm/jack_sem.* 2>/dev/null || true
}

# An Xvfb that answers: the display it names must take a client before a host starts on it. On a
# busy machine another server may take or drop that display meanwhile (a host then "could not
# connect to display"), so a server that does not answer is ended and another started.
start_display() {
  local screen="$1" xvfb_pid try
  for try in 1 2 3; do
    rm -f "$out/display"
    Xvfb -displayfd 5 -screen 0 "${screen}x24" -nolisten tcp 5> "$out/display" 2> "$out/xvfb.log" &
    xvfb_pid=$!
    # The number is whole once its line ends.
    for _ in $(seq 100); do [ "$(tail -c 1 "$out/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -d '\n' < "$out/display" 2>/dev/null)"
    for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    if xdpyinfo > /dev/null 2>&1; then
      pids+=("$xvfb_pid")
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  cat "$out/xvfb.log" >&2
  echo "no virtual display answered" >&2
  return 1
}

# The stamp of FILE's last change, to tell when a host writes it again.
file_stamp() { stat -c %.9Y.%s "$1"; }

# Waits up to 20 s for the host to write FILE afresh and whole (its stamp no longer STAMP, and it
# reads as XML), then ends the host (host_pid) at once, so that nothing of its own changes the
# file after. NAME names the host when it wrote nothing.
#   saved_then_end_host FILE STAMP NAME
saved_then_end_host() {
  local file="$1" stamp="$2" name="$3"
  for _ in $(seq 200); do
    [ "$(file_stamp "$file")" != "$stamp" ] && xmllint --noout "$file" 2>/dev/null && break
    sleep 0.1
  done
  [ "$(file_stamp "$file")" != "$stamp" ] && xmllint --noout "$file" \
    || { echo "$name did not save $(basename "$file")" >&2; exit 1; }
  kill -9 "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

# Ends the host (its process in host_pid, given five seconds), then everything in pids.
end_session() {
  if [ -n "${host_pid:-}" ]; then
    kill "$host_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$host_pid" 2>/dev/null || true
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # JACK leaves these behind when a client is ended before it closes.
  rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* 2>/dev/null || true
}

# Runs a session, again while JACK dropped periods, up to three times: 0 when measured, 2 when
# every try dropped periods, 1 when the session failed. NAME labels it; the session command writes
# its log to DIR.log and the periods dropped to DIR/xruns.
#   measured_session NAME DIR COMMAND...
measured_session() {
  local name="$1" dir="$2"; shift 2
  for try in 1 2 3; do
    "$@" > "$dir.log" 2>&1 || { cat "$dir.log" >&2; echo "$name: the session failed" >&2; return 1; }
    [ "$(cat "$dir/xruns")" = 0 ] && return 0
    echo "   $name: JACK dropped $(cat "$dir/xruns") periods in try $try"
  done
  return 2
}

# The closing table of a run of sessions (results, one line each) and its exit status: 1 when a
# check failed (failed), else 2 when a session was not measured (unmeasured), else 0.
report_sessions() {
  echo
  echo "== $1 (tables in $out)"
  printf '%s\n' "${results[@]}"
  [ "$failed" -eq 0 ] || exit 1
  [ "$unmeasured" -eq 0 ] || exit 2
}
