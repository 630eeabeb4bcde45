#!/bin/bash
# Starts the built program twice in a fresh program folder: the second start
# must find the first, end at once with status 0 and write no file.
set -euo pipefail
program=$1
folder=$(mktemp -d)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'kill "$first" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$folder" "$runtime"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime"
cp "$program" "$folder/notavo"

"$folder/notavo" &
first=$!
for _ in $(seq 100); do
  [ -f "$folder/notavo.config" ] && break
  sleep 0.1
done
[ -f "$folder/notavo.config" ] || { echo "the first copy did not start"; exit 1; }
sleep 0.5
before=$(ls -l --time-style=+%s.%N "$folder")

start=$(date +%s%N)
timeout 20 "$folder/notavo"
status=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
after=$(ls -l --time-style=+%s.%N "$folder")

[ "$status" -eq 0 ] || { echo "second start ended with $status"; exit 1; }
[ "$before" = "$after" ] || { echo "the second start touched the program folder"; diff <(echo "$before") <(echo "$after"); exit 1; }
kill -0 "$first" || { echo "the first copy is gone"; exit 1; }
echo "second start ended in ${elapsed} ms"
