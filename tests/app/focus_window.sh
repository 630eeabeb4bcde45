# Sourced by the tests that drive the real program with xdotool; the caller
# defines fail.
#
# Gives the keyboard to the program's visible window (the main window, or a
# question at start). Polled rather than waited for with --sync: a window that
# goes away while xdotool looks at it ends xdotool with BadWindow, and windows
# come and go while the program starts.
focus_window() {
  local window=
  for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --name '^Torvane Notavo$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "no window appeared"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
}

# Gives the keyboard to the question the start asks over the main window,
# which is on the screen before it: the newer of the two windows.
focus_question() {
  local windows=
  for _ in $(seq 50); do
    windows=$(xdotool search --onlyvisible --name '^Torvane Notavo$' 2>/dev/null)
    [ "$(printf '%s\n' "$windows" | grep -c .)" -ge 2 ] && break
    sleep 0.2
  done
  [ "$(printf '%s\n' "$windows" | grep -c .)" -ge 2 ] || fail "no question came over the window"
  local question
  question=$(printf '%s\n' "$windows" | sort -n | tail -1)
  xdotool windowactivate --sync "$question" 2>/dev/null || xdotool windowfocus --sync "$question"
  sleep 0.5
}
