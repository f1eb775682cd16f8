#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libsqlite3-dev sqlite3 libxml2-dev libcurl4-openssl-dev libssl-dev libflac-dev
  libglib2.0-dev libsecret-1-dev gnome-keyring dbus dbus-bin dbus-daemon
  nlohmann-json3-dev libpugixml-dev libfontconfig-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev libqt6svg6 qt6-pdf-dev qt6-translations-l10n
  python3-dbusmock
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-noto-cjk
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  iproute2 util-linux procps
  xvfb xdotool qt6-qpa-plugins
  espeak-ng libespeak-ng-dev sox lame flac
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
