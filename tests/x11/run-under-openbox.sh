#!/usr/bin/env bash
# run-under-openbox.sh PROGRAM ARGS…: runs a test program on a virtual screen
# of its own (Xvfb, 1280x800) whose windows openbox manages, as on a desktop,
# with a throwaway home and XDG folders. Exits with the program's status.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../../packaging/xsession.sh
source "$here/../../packaging/xsession.sh"

if [ -z "${CARNEA_X11_TEST_SCREEN:-}" ]; then
  CARNEA_X11_TEST_SCREEN=1 exec xvfb-run -a -s "-screen 0 $CARNEA_SCREEN -nolisten tcp" "$0" "$@"
fi

scratch="$(mktemp -d)"
cleanup() {
  [ -n "${CARNEA_WM_PID:-}" ] && kill "$CARNEA_WM_PID" 2>/dev/null && wait "$CARNEA_WM_PID" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
throwaway_home "$scratch"
start_desktop
if ! wmctrl -m >/dev/null 2>&1; then
  echo "openbox did not start on $DISPLAY" >&2
  exit 1
fi
# The offscreen platform of the other tests would hide what the window
# manager does.
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit $status
