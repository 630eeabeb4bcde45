#!/bin/sh
# Runs a command on a real X server (Xvfb) under a window manager (openbox),
# for what the offscreen platform cannot show: key bindings, captions, focus,
# lock keys. The command sees DISPLAY and QT_QPA_PLATFORM=xcb. The screen is
# 1280x1024 unless NOTAVO_X11_SCREEN gives another (such as 1024x600x24).
set -eu
if [ "${NOTAVO_IN_X11_SESSION:-}" != 1 ]; then
  NOTAVO_IN_X11_SESSION=1 exec xvfb-run -a -s "-screen 0 ${NOTAVO_X11_SCREEN:-1280x1024x24} -nolisten tcp" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
# The window manager must own the screen before the first window maps.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
export QT_QPA_PLATFORM=xcb
"$@"
