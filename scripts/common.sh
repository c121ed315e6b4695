# Shared by the project's scripts: package installation and the build folders.
# Sourced, not run. The build folders and their options are the presets of
# CMakePresets.json (build/<preset>); the scripts configure them with
# `cmake --preset NAME` every time, so that a changed option takes effect, and
# build them with `cmake --build --preset NAME`.

CARNEA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Packages needed to build and test: compiler, build tools, Qt 6 with its
# Japanese translations and SVG support, HarfBuzz and fontconfig (found with
# pkg-config) for vertical text and the font files behind Qt's faces, cairo
# (with FreeType) for the PDF of carnea-export, GoogleTest, liblzma for the
# tests' compressed text corpus, Japanese fonts (a ゴシック and a 明朝 face
# whose full-width characters take a full cell).
CARNEA_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-translations-l10n qt6-qpa-plugins
  libharfbuzz-dev libfontconfig-dev libcairo2-dev libfreetype-dev libgtest-dev libgmock-dev liblzma-dev
  fonts-ipafont-gothic fonts-ipafont-mincho)

# What the tests need beyond the build, all of which scripts/test installs
# with this list: the window manager tests (tests/x11) read stacking and
# frames through xcb, on a virtual screen that openbox manages; the PDF tests
# read the PDF back with poppler-utils (pdftotext, pdfinfo, pdffonts,
# pdftoppm), which the test build's configuration looks for.
CARNEA_X11_TEST_PACKAGES=(libxcb1-dev pkg-config xvfb xauth openbox wmctrl x11-xserver-utils poppler-utils)

# Installs those of the named Debian packages that are missing; nothing when
# all are present. Uses sudo when not root.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "These Debian packages are missing and sudo is not available: ${missing[*]}" >&2
      return 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_build PRESET [build options…]: configures the preset's build
# folder (again each time: a folder made earlier, with or without presets,
# takes the preset's options) and builds it; the options go to the build, for
# instance --target NAME. Presets are read from the source folder, so both run
# there.
configure_build() {
  local preset="$1"; shift
  (cd "$CARNEA_ROOT" && cmake --preset "$preset" && cmake --build --preset "$preset" "$@")
}
