#!/bin/bash
# Kills notavo-cli saves of a realistic card file at random moments, then
# checks what a crash may leave: the data file loads with the old or the new
# cards, the backup loads, and the next save removes every temporary file.
# Then edits of one card are killed likewise, at random and aimed between the
# history's append and the data file's rename: the history stays readable
# and holds every body the data file ever held but its current one.
# Then the same on a small file system that fills up (needs root for the
# mount; skipped with a message otherwise).
#   save_crash_trial.sh NOTAVO_CLI CARD_GENERATOR [CARDS] [TRIALS]
set -euo pipefail
cli=$1
generator=$2
cards=${3:-100000}
trials=${4:-30}
work=$(mktemp -d)
mounted=
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The number of cards in a data file, or a failure when it does not load.
# A copy is checked so that the check itself leaves nothing beside the file.
card_count() {
  cp "$1" "$work/checked.data"
  "$cli" check "$work/checked.data" | sed -n 's/^\([0-9]*\) cards$/\1/p'
}

leftovers() {
  find "$1" -maxdepth 1 -name '*.saving-*' | wc -l
}

python3 "$generator" -n "$cards" > "$work/cards.csv"
mkdir "$work/files"
data="$work/files/cards.data"
backup="$work/files/cards.backup"
"$cli" create "$data"
"$cli" import "$data" "$work/cards.csv" --format csv > /dev/null
rm "$work/cards.csv"
"$cli" add "$data" "First save" > /dev/null

# How long one whole command takes, so that kills land in every phase of it.
start=$(date +%s%N)
"$cli" add "$data" "Timing" > /dev/null
duration_ms=$(( ($(date +%s%N) - start) / 1000000 ))
before=$(card_count "$data")

# Kills the process at a random moment of a whole command's duration.
kill_at_random_moment() {
  sleep "$(awk -v max="$duration_ms" -v seed="$RANDOM" \
    'BEGIN { srand(seed); printf "%.3f", rand() * max / 1000 }')"
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

for trial in $(seq 1 "$trials"); do
  "$cli" add "$data" "Trial $trial" --body "killed at a random moment" > /dev/null 2>&1 &
  kill_at_random_moment $!
  after=$(card_count "$data") || fail "trial $trial: the data file does not load"
  [ "$after" = "$before" ] || [ "$after" = $((before + 1)) ] ||
    fail "trial $trial: $before cards became $after"
  card_count "$backup" > /dev/null || fail "trial $trial: the backup does not load"
  [ "$(leftovers "$work/files")" -le 1 ] || fail "trial $trial: earlier temporary files remain"
  before=$after
done
"$cli" add "$data" "After the trials" > /dev/null
[ "$(leftovers "$work/files")" = 0 ] || fail "temporary files remain after a complete save"
echo "$trials killed saves of $before cards: data file and backup always loaded"

# A body of n bytes, so that the history's listing (which gives sizes) tells
# the versions apart.
body_of_size() {
  head -c "$1" < /dev/zero | tr '\0' x
}
id=$("$cli" add "$data" "History trial" --body "$(body_of_size 1)")
held=" 1 "  # the body sizes the data file held after each trial
# Every body the data file ever held is its current one or listed in the history.
account_for_versions() {
  current=$("$cli" show "$data" "$id" | wc -c) || fail "$1: the data file does not load"
  case "$held" in *" $current "*) ;; *) held="$held$current " ;; esac
  listing=$("$cli" history "$data" "$id" 2> "$work/history.err") ||
    fail "$1: the history cannot be read: $(cat "$work/history.err")"
  listed=" $(echo "$listing" | cut -f4 | tr '\n' ' ')"
  for size in $held; do
    [ "$size" = "$current" ] && continue
    case "$listed" in *" $size "*) ;; *) fail "$1: the version of $size bytes is lost" ;; esac
  done
}
for trial in $(seq 1 "$trials"); do
  "$cli" edit "$data" "$id" --body "$(body_of_size $((trial + 1)))" > /dev/null 2>&1 &
  kill_at_random_moment $!
  account_for_versions "trial $trial"
done

# Kills aimed at the moment a crash is likeliest to lose a version: the
# history has grown by the append, and the data file is being written but not
# yet renamed into place.
history="$data.history"
aimed=0
for trial in $(seq 1 "$trials"); do
  grown_from=$(stat -c %s "$history")
  held_before=$("$cli" show "$data" "$id" | wc -c)
  "$cli" edit "$data" "$id" --body "$(body_of_size $((trials + trial + 1)))" > /dev/null 2>&1 &
  editor=$!
  give_up=$((SECONDS + 60))
  while [ "$(stat -c %s "$history")" = "$grown_from" ] && [ $SECONDS -lt $give_up ]; do :; done
  kill -9 "$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
  if [ "$(stat -c %s "$history")" != "$grown_from" ] &&
     [ "$("$cli" show "$data" "$id" | wc -c)" = "$held_before" ]; then
    aimed=$((aimed + 1))
  fi
  account_for_versions "aimed trial $trial"
done
[ "$aimed" -gt 0 ] || fail "no kill landed between the history's append and the data file's rename"
"$cli" edit "$data" "$id" --body "after the trials" 2> "$work/after.err" > /dev/null
grep -q "history" "$work/after.err" && echo "a torn history end was cut: $(cat "$work/after.err")"
"$cli" history "$data" "$id" > /dev/null 2> "$work/history.err"
[ ! -s "$work/history.err" ] || fail "damage remains after a complete save: $(cat "$work/history.err")"
echo "$trials killed edits and $trials aimed kills ($aimed between the history's append and the data file's rename): the history always read and held every body the data file held"

# A full disk: room for the data file (the backup is the same file) and
# little more, so that the next save runs out of space.
if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED the full-disk trial: it mounts a small file system and needs root"
  exit 0
fi
size_kb=$(( $(stat -c %s "$data") / 1024 * 3 / 2 ))
mkdir "$work/small"
if ! mount -t tmpfs -o size="${size_kb}k" tmpfs "$work/small" 2>/dev/null; then
  echo "SKIPPED the full-disk trial: no tmpfs could be mounted here"
  exit 0
fi
mounted="$work/small"
cp "$data" "$work/small/cards.data"
ln "$work/small/cards.data" "$work/small/cards.backup"
count=$(card_count "$work/small/cards.data")
if message=$("$cli" add "$work/small/cards.data" "Does not fit" 2>&1); then
  fail "a save on a full disk reported success"
fi
case "$message" in
  *"No space left on device"*) ;;
  *) fail "the full disk was not named: $message" ;;
esac
[ "$(card_count "$work/small/cards.data")" = "$count" ] || fail "the full disk changed the data file"
card_count "$work/small/cards.backup" > /dev/null || fail "the full disk damaged the backup"
[ "$(leftovers "$work/small")" = 0 ] || fail "the failed save left its temporary file"
echo "a save on a full disk failed with \"No space left on device\"; nothing was lost"
