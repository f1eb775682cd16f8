#!/usr/bin/env bash
# Installs, builds, starts the stand-in peers on loopback and runs the app against them:
# the cloud web service with a ready account and three bound units, the relay server and
# the simulated units (two air conditioners and a purifier). The app's settings and files
# for this run live in a throwaway folder under build/run/, so a developer's own settings
# are left alone; the stand-ins stop when the app quits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR
scripts/build.sh

CLOUD_PORT=${CLOUD_PORT:-18080}
RELAY_PORT=${RELAY_PORT:-18081}
ACCOUNT=${ACCOUNT:-homeuser}
PASSWORD=${PASSWORD:-home1234}
source scripts/standins.sh
mkdir -p "$PWD/$BUILD_DIR/run"
RUN_DIR=$(mktemp -d "$PWD/$BUILD_DIR/run/session.XXXXXX")
mkdir -p "$RUN_DIR/config/norvo-air" "$RUN_DIR/data" "$RUN_DIR/cache"
chmod 700 "$RUN_DIR/data"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT INT TERM

start_standins "$RUN_DIR"
start_speech_standin "$RUN_DIR"
echo "cloud stand-in on 127.0.0.1:$CLOUD_PORT, relay stand-in on 127.0.0.1:$RELAY_PORT"
echo "a purifier and two air conditioners on 127.0.0.2 to 127.0.0.4, a module on 127.0.0.10 (the unit it provisions answers on 127.0.0.11)"
echo "the assistant's speech services on 127.0.0.1:$SEMANTICS_PORT and 127.0.0.1:$SPEECH_PORT"
write_app_settings "$RUN_DIR/config/norvo-air/settings.ini" "${SPEECH_SETTINGS[@]}"

echo
echo "Log in with the account \"$ACCOUNT\" and the password \"$PASSWORD\"."
echo

export XDG_CONFIG_HOME="$RUN_DIR/config" XDG_DATA_HOME="$RUN_DIR/data" XDG_CACHE_HOME="$RUN_DIR/cache"
APP="$BUILD_DIR/airConditioners/norvo-air"
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # A desktop session: remembered passwords go to the user's own keyring.
  "$APP"
else
  # No session bus (a bare machine): a private one with a throwaway, unlocked keyring, so
  # remembering a password does not stop at a keyring prompt.
  export APP
  dbus-run-session -- bash -c '
    printf "%s" "run-keyring" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || true
    exec "$APP"'
fi
