# Driving カルネア on a virtual screen (Xvfb) with xdotool and ImageMagick,
# shared by scripts/screenshots and scripts/package-check. Sourced, not run.
#
# Places inside a window are computed from the program's own layout (in twips,
# 15 per pixel) and given relative to the window, so the frame the window
# manager adds does not matter.

# openbox gives the windows their frames and closes them as a desktop does
# (wmctrl -c), which is how the program is asked to end.
CARNEA_X_PACKAGES=(xvfb xauth xdotool imagemagick openbox wmctrl x11-xserver-utils)
CARNEA_SCREEN="1280x800x24"

# in_virtual_screen SCRIPT ARGS…: runs the script again under xvfb-run unless
# it already runs there. -ac lets a process of another user (the unprivileged
# user of package-check) use the screen too.
in_virtual_screen() {
  if [ -z "${CARNEA_ON_XVFB:-}" ]; then
    CARNEA_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 $CARNEA_SCREEN -ac -nolisten tcp" "$@"
  fi
}

# start_desktop: a plain background and a window manager on the screen.
start_desktop() {
  openbox --sm-disable >/dev/null 2>&1 &
  CARNEA_WM_PID=$!
  local end=$((SECONDS + 10))
  until wmctrl -m >/dev/null 2>&1 || [ $SECONDS -ge $end ]; do sleep 0.2; done
  xsetroot -solid '#5b7896'
}

# throwaway_home DIR: a home and XDG folders under DIR, exported, so that the
# program never sees the real user's settings, recovery copy or tutorial copy.
throwaway_home() {
  local dir="$1"
  mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/runtime"
  chmod 700 "$dir/runtime"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache"
  export XDG_RUNTIME_DIR="$dir/runtime"
  # No input method on the virtual screen: keys go straight to the program.
  unset QT_IM_MODULE XMODIFIERS GTK_IM_MODULE
}

# wait_window TITLE [SECONDS] [MIN_WIDTH]: prints the id of a shown window with
# exactly this title (at least MIN_WIDTH pixels wide) once there is one;
# fails after SECONDS (10).
wait_window() {
  local title="$1" seconds="${2:-10}" minWidth="${3:-0}" id w
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      w=$(window_geometry "$id" | cut -d' ' -f3)
      if [ -n "$w" ] && [ "$w" -ge "$minWidth" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# window_geometry ID: "X Y WIDTH HEIGHT" of the window on the screen.
window_geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 1
  echo "$X $Y $WIDTH $HEIGHT"
}

# click_in ID X Y: a left click at X, Y pixels inside the window.
click_in() {
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.2
  xdotool click 1
  sleep 0.3
}

# twips N: pixels for N twips, as the program converts them.
twips() { echo $((($1 + 7) / 15)); }

# windows_box MARGIN TOP_MARGIN ID…: "X Y WIDTH HEIGHT" around the windows,
# with room above each for its title bar, kept on the screen.
windows_box() {
  local margin="$1" top="$2"; shift 2
  local id x y w h x0=100000 y0=100000 x1=0 y1=0
  for id in "$@"; do
    read -r x y w h < <(window_geometry "$id")
    [ $((x - margin)) -lt $x0 ] && x0=$((x - margin))
    [ $((y - top)) -lt $y0 ] && y0=$((y - top))
    [ $((x + w + margin)) -gt $x1 ] && x1=$((x + w + margin))
    [ $((y + h + margin)) -gt $y1 ] && y1=$((y + h + margin))
  done
  [ $x0 -lt 0 ] && x0=0
  [ $y0 -lt 0 ] && y0=0
  echo "$x0 $y0 $((x1 - x0)) $((y1 - y0))"
}

# shoot FILE [X Y WIDTH HEIGHT]: a PNG of the screen, or of that part of it.
shoot() {
  local file="$1"; shift
  local raw
  raw="$(mktemp --suffix=.png)"
  import -window root "$raw"
  if [ $# -eq 4 ]; then
    convert "$raw" -crop "${3}x${4}+${1}+${2}" +repage -strip "$file"
  else
    convert "$raw" -strip "$file"
  fi
  rm -f "$raw"
}
