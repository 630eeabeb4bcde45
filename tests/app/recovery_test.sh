#!/bin/bash
# Typing outlives the process: the real program on an X server (run through
# x11_session.sh), keys typed with xdotool. After a SIGKILL the recovery file
# written meanwhile brings the typing back; SIGTERM, SIGHUP and SIGINT write
# it and end with status 0; Escape at the question keeps it for the next
# start, Yes restores, and Save removes the file. Typing followed by a search
# that matches nothing is kept too, and a window whose recovery file cannot
# be written still ends at once on SIGTERM.
#   recovery_test.sh NOTAVO NOTAVO_CLI
set -uo pipefail
program=$1
cli=$2
work=$(mktemp -d)
folder="$work/program"
runtime="$work/runtime"
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$folder" "$runtime"
chmod 700 "$runtime"
cp "$program" "$folder/notavo"
export XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime"
data="$folder/mydata.data"
recovery="$data.unsaved"

fail() {
  echo "FAIL: $*"
  exit 1
}

. "$(dirname "$0")/focus_window.sh"

launch() {
  "$folder/notavo" &
  pid=$!
}

start() {
  launch
  focus_window
}

# A start that answers Yes to "Unsaved changes from ... Restore them?" (the
# default button), then saves.
restore_and_save() {
  launch
  focus_question
  xdotool key Return
  focus_window
  xdotool key ctrl+s
  sleep 1
}

stop_with_signal() {
  kill -"$1" "$pid"
  wait "$pid"
  status=$?
  pid=
}

"$cli" create "$data"
"$cli" add "$data" "Anna" --body "first line" > /dev/null

# Typing, then a kill that no program can catch: the recovery file written
# within two seconds of the typing is all that is left.
start
xdotool type --delay 20 "kill-proof "
sleep 3
[ -f "$recovery" ] || fail "no recovery file two seconds after typing"
stop_with_signal KILL

restore_and_save
[ -f "$recovery" ] && fail "the recovery file is still there after Save"
stop_with_signal TERM
[ "$status" = 0 ] || fail "SIGTERM ended the program with status $status"
[ -f "$recovery" ] && fail "SIGTERM with nothing unsaved wrote a recovery file"
body=$("$cli" show "$data" 1)
[ "$body" = "kill-proof first line" ] || fail "after SIGKILL and restore the body is: $body"

# Typing, then at once a SIGTERM, as a shutdown sends: the program writes the
# recovery file itself and ends cleanly.
start
xdotool type --delay 20 "term-proof "
stop_with_signal TERM
[ "$status" = 0 ] || fail "SIGTERM ended the program with status $status"
[ -f "$recovery" ] || fail "SIGTERM left no recovery file"
restore_and_save
stop_with_signal TERM
body=$("$cli" show "$data" 1)
[ "$body" = "term-proof kill-proof first line" ] || fail "after SIGTERM and restore the body is: $body"

# Escape at the question is "not now": the file stays and the question
# comes again at the next start.
start
xdotool type --delay 20 "escaped "
sleep 3
stop_with_signal KILL
launch
focus_question
xdotool key Escape
focus_window
stop_with_signal TERM
[ "$status" = 0 ] || fail "SIGTERM after Escape ended the program with status $status"
ls "$recovery".later-* > /dev/null 2>&1 || fail "Escape at the question threw the typing away"
restore_and_save
stop_with_signal TERM
body=$("$cli" show "$data" 1)
[ "$body" = "escaped term-proof kill-proof first line" ] || fail "after Escape, then Yes: $body"
ls "$recovery"* > /dev/null 2>&1 && fail "recovery files left after the save: $(ls "$recovery"*)"

# Typing, then a search that matches no card, then the end: the typing is
# what comes back, not a nameless card.
for signal in KILL TERM HUP INT; do
  start
  xdotool type --delay 20 "$signal "
  xdotool key ctrl+f
  xdotool type --delay 20 "no such card"
  sleep 3
  stop_with_signal "$signal"
  [ "$signal" = KILL ] || [ "$status" = 0 ] || fail "SIG$signal ended the program with status $status"
  [ -f "$recovery" ] || fail "SIG$signal after a search left no recovery file"
  restore_and_save
  stop_with_signal TERM
  [ "$("$cli" list "$data" | wc -l)" = 1 ] || fail "after SIG$signal: $("$cli" list "$data")"
done
body=$("$cli" show "$data" 1)
[ "$body" = "INT HUP TERM KILL escaped term-proof kill-proof first line" ] || fail "after searches: $body"

# The recovery file cannot be written (its name is taken by a folder): the
# window says so in its status bar, and SIGTERM still ends it at once.
mkdir "$recovery"
start
xdotool type --delay 20 "cannot keep "
sleep 3
began=$(date +%s%N)
stop_with_signal TERM
took=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$took" -lt 2500 ] || fail "SIGTERM took $took ms with an unwritable recovery file"
rmdir "$recovery"
echo "typing survived SIGKILL, SIGTERM, SIGHUP, SIGINT, Escape and a search that matched nothing"
