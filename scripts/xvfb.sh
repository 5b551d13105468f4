# Sourced: starts a private Xvfb display, exports DISPLAY, and ends the server on exit.
# (Source it; it sets a trap on EXIT.) With a display started, a window test
# that cannot open one fails instead of skipping (VKPANE_TEST_DISPLAY_REQUIRED).
xvfb_fifo=$(mktemp -u)
mkfifo "$xvfb_fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 xvfb_display <"$xvfb_fifo" || { echo "Xvfb did not start" >&2; exit 1; }
rm -f "$xvfb_fifo"
export DISPLAY=":$xvfb_display" VKPANE_TEST_DISPLAY_REQUIRED=1
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
