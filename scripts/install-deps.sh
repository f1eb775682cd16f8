#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  clang libclang-rt-14-dev
  libsqlite3-dev sqlite3 libxml2-dev libcurl4-openssl-dev libssl-dev libflac-dev
  libglib2.0-dev libsecret-1-dev gnome-keyring dbus dbus-bin dbus-daemon
  nlohmann-json3-dev libpugixml-dev libfontconfig-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev libqt6svg6 qt6-pdf-dev qt6-translations-l10n
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-noto-cjk
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  iproute2 util-linux procps stress-ng
  xvfb xdotool qt6-qpa-plugins pulseaudio
  espeak-ng libespeak-ng-dev sox lame flac
  python3-dbusmock
)

# Only scripts/make-mode-clips.sh, which remakes the committed clips and digits, needs these
# (`--clip-tools`): ffmpeg brings dozens of codec libraries a build or test never uses.
if [ "${1:-}" = "--clip-tools" ]; then
  PACKAGES+=(ffmpeg fonts-dejavu-core)
fi

# Locales the tests run the app under: numbers from outside must read the same whether the
# user's locale writes a decimal point or a decimal comma.
LOCALES=(en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}" locales; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale counts as present when the C library can load it ("de_DE.utf8" in `locale -a`).
have_locale() {
  local wanted
  wanted="$(echo "${1%%.*}.utf8" | tr '[:upper:]' '[:lower:]')"
  locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$wanted"
}
absent=()
for l in "${LOCALES[@]}"; do
  have_locale "$l" || absent+=("$l")
done
if [ ${#absent[@]} -gt 0 ]; then
  echo "Generating locales: ${absent[*]}"
  for l in "${absent[@]}"; do
    line="$l UTF-8"
    if grep -Eq "^[#[:space:]]*${line}\b" /etc/locale.gen 2>/dev/null; then
      $SUDO sed -i -E "s/^[#[:space:]]*(${line})/\1/" /etc/locale.gen
    else
      echo "$line" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen >/dev/null
fi
