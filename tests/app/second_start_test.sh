#!/bin/bash
# Starts the built program more than once, offscreen: whenever a second start
# comes, it must end with status 0, write no file and leave exactly one copy
# running. Each case has its own program folder and its own runtime and
# temporary folders, so no copy elsewhere on the machine can answer.
set -uo pipefail
program=$1
work=$(mktemp -d)
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

fail() {
  echo "FAIL ($case): $*"
  exit 1
}

# Sets case, folder and runtime for a case named $1 and points the program at them.
new_case() {
  case=$1
  folder="$work/$case/program"
  runtime="$work/$case/runtime"
  mkdir -p "$folder" "$runtime"
  chmod 700 "$runtime"
  cp "$program" "$folder/notavo"
  export XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime"
}

# Polls the command in $2... every 50 ms for up to $1 seconds.
wait_until() {
  local tries=$(($1 * 20))
  shift
  until "$@"; do
    ((--tries > 0)) || return 1
    sleep 0.05
  done
}

is_running() { kill -0 "$1" 2>/dev/null; }
has_exited() { ! is_running "$1"; }
either_has_exited() { has_exited "$1" || has_exited "$2"; }
is_listening() { [ -S "$runtime/notavo.socket" ]; }
# QLockFile writes the holder's process id on the lock file's first line.
holds_lock() { [ "$(head -n 1 "$runtime/notavo.lock" 2>/dev/null)" = "$1" ]; }

start_copy() {
  "$folder/notavo" &
  started+=($!)
}

listing() { find "$folder" -printf '%p %s %m %T@\n' | sort; }
# The folder's listing once it no longer changes.
settled_listing() {
  local before after
  after=$(listing)
  for _ in $(seq 100); do
    before=$after
    sleep 0.1
    after=$(listing)
    [ "$before" = "$after" ] && break
  done
  echo "$after"
}

# Runs a second start in the foreground; it must end with 0 soon enough to
# show that it reached the running copy rather than gave up on it.
second_start_reaches_running_copy() {
  local begin elapsed status
  begin=$(date +%s%N)
  timeout 10 "$folder/notavo"
  status=$?
  elapsed=$((($(date +%s%N) - begin) / 1000000))
  [ "$status" -eq 0 ] || fail "second start ended with $status after ${elapsed} ms"
  ((elapsed < 4000)) || fail "second start took ${elapsed} ms: it did not reach the running copy"
  echo "$case: second start ended in ${elapsed} ms"
}

new_case while-running
start_copy
first=$!
wait_until 10 test -f "$folder/notavo.config" || fail "the first copy did not start"
wait_until 10 is_listening || fail "the first copy does not listen"
before=$(settled_listing)
second_start_reaches_running_copy
[ "$before" = "$(listing)" ] || fail "the second start touched the program folder"
is_running "$first" || fail "the first copy is gone"

# An empty settings file names a data file that is not there, so the first
# copy stops at its modal start-up question, before any window exists.
new_case during-start-up-question
: >"$folder/notavo.config"
start_copy
first=$!
wait_until 10 is_listening || fail "the first copy does not listen during its start-up"
before=$(settled_listing)
second_start_reaches_running_copy
[ "$before" = "$(listing)" ] || fail "the second start touched the program folder"
is_running "$first" || fail "the first copy is gone"

for round in 1 2 3; do
  new_case "together-$round"
  start_copy
  one=$!
  start_copy
  other=$!
  wait_until 15 either_has_exited "$one" "$other" || fail "both copies still run"
  if has_exited "$one"; then ended=$one survivor=$other; else ended=$other survivor=$one; fi
  wait "$ended"
  status=$?
  [ "$status" -eq 0 ] || fail "the start that gave way ended with $status"
  wait_until 10 holds_lock "$survivor" || fail "the remaining copy does not hold the lock"
  is_running "$survivor" || fail "no copy is left running"
done
echo "together: one copy ran each time, the other ended with 0"

new_case after-a-crash
start_copy
crashed=$!
wait_until 10 is_listening || fail "the first copy does not listen"
kill -KILL "$crashed"
wait "$crashed" 2>/dev/null
start_copy
next=$!
wait_until 10 holds_lock "$next" || fail "the lock of the killed copy was not taken over"
second_start_reaches_running_copy
is_running "$next" || fail "the copy after the crash is gone"

# Without a runtime folder the lock and socket go to a folder of the user's
# own in the temporary folder, private even when the umask allows everything.
new_case private-fallback-folder
unset XDG_RUNTIME_DIR
fallback="$TMPDIR/notavo-$(id -u)"
(
  umask 000
  exec "$folder/notavo"
) &
started+=($!)
wait_until 10 test -S "$fallback/notavo.socket" || fail "no socket in $fallback"
mode=$(stat -c %a "$fallback")
[ "$mode" = 700 ] || fail "$fallback has mode $mode"
echo "fallback folder: mode $mode"
