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
