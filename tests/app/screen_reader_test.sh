#!/bin/bash
# The real program as a screen reader meets it: on an X server (run through
# x11_session.sh) with an accessibility bus, every focusable control has a
# name; keys typed with xdotool that carry Alt or Ctrl and no command leave
# the card body as it was, with nothing unsaved.
#   screen_reader_test.sh NOTAVO NOTAVO_CLI
set -uo pipefail
program=$1
cli=$2
here=$(dirname "$0")
if [ "${NOTAVO_ON_ACCESSIBILITY_BUS:-}" != 1 ]; then
  NOTAVO_ON_ACCESSIBILITY_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
mkdir -p "$work/program" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/program/notavo"
"$cli" create "$work/program/mydata.data" >/dev/null || fail "cannot create the data file"
"$cli" add "$work/program/mydata.data" "Anna" --body "Body" >/dev/null || fail "cannot add a card"
export XDG_RUNTIME_DIR="$work/runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
view="/usr/bin/python3 $here/screen_reader_view.py"

"$work/program/notavo" &
pid=$!
. "$here/focus_window.sh"
focus_window

$view check-names || fail "the accessibility tree above"

# The focus starts in the body of the first card.
for key in alt+e alt+x alt+q alt+shift+w ctrl+alt+k ctrl+j ctrl+g; do
  xdotool key --clearmodifiers "$key"
done
sleep 0.5
[ "$($view body-text)" = "Body" ] || fail "stray keys changed the body to '$($view body-text)'"
$view showing "Unsaved changes" && fail "stray keys left unsaved changes"
xdotool type --delay 50 "x"
sleep 0.5
$view showing "Unsaved changes" || fail "typing shows no unsaved changes"
echo "PASS"
