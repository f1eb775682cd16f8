#!/usr/bin/env bash
# Installs, builds the app and the stand-ins it runs against (nothing else), starts the
# stand-ins on loopback and runs the app against them: the cloud web service with a ready
# account and three bound units, the relay server, the simulated units (two air conditioners
# and a purifier), a module to provision and the assistant's speech services. The stand-ins
# stop when the app quits.
#
# What the run keeps lives in $BUILD_DIR/run/ (build/run/ by default) and is kept between runs:
# the app's own files (database, user defaults, the private keyring of a bare machine), its
# cache, and the cloud stand-in's journal of what was changed on the service (groups, names,
# curves, timers...), replayed on its seed at the next start. `--fresh` starts afresh.
# The app's settings for the run are the user's own settings.ini with the stand-ins' hosts,
# ports, accounts and credentials put in.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: bash scripts/run.sh [--fresh]   (--fresh: forget what earlier runs kept)"; }
fresh=0
for argument in "$@"; do
  case $argument in
    --fresh) fresh=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR
BUILD_TARGETS="norvo-air air-cloud-standin air-unit-standin air-relay-standin air-speech-standin" scripts/build.sh

CLOUD_PORT=${CLOUD_PORT:-18080}
RELAY_PORT=${RELAY_PORT:-18081}
ACCOUNT=${ACCOUNT:-homeuser}
PASSWORD=${PASSWORD:-home1234}
source scripts/standins.sh
RUN_DIR="$PWD/$BUILD_DIR/run"
if [ "$fresh" = 1 ]; then
  rm -rf "$RUN_DIR"
  echo "Started afresh: nothing of earlier runs is kept."
fi
STANDIN_DIR="$RUN_DIR/standins"
mkdir -p "$RUN_DIR/config/norvo-air" "$RUN_DIR/data" "$RUN_DIR/cache" "$STANDIN_DIR"
chmod 700 "$RUN_DIR/data"  # the stand-ins' folder is made owner-only by start_standins
rm -f "$STANDIN_DIR/relay.in"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

start_standins "$STANDIN_DIR" --journal "$STANDIN_DIR/cloud-journal.txt"
start_speech_standin "$STANDIN_DIR"
echo "cloud stand-in on 127.0.0.1:$CLOUD_PORT, relay stand-in on 127.0.0.1:$RELAY_PORT"
echo "a purifier and two air conditioners on 127.0.0.2 to 127.0.0.4, a module on 127.0.0.10 (the unit it provisions answers on 127.0.0.11)"
echo "the assistant's speech services on 127.0.0.1:$SEMANTICS_PORT and 127.0.0.1:$SPEECH_PORT"
write_run_settings "$RUN_DIR/config/norvo-air/settings.ini" "${XDG_CONFIG_HOME:-$HOME/.config}/norvo-air/settings.ini" \
  "${SPEECH_SETTINGS[@]}"

echo
echo "Log in with the account \"$ACCOUNT\" and the password \"$PASSWORD\"."
echo "What the app and the service keep stays in $RUN_DIR between runs; \"bash scripts/run.sh --fresh\" starts afresh."
echo

export XDG_CONFIG_HOME="$RUN_DIR/config" XDG_DATA_HOME="$RUN_DIR/data" XDG_CACHE_HOME="$RUN_DIR/cache"
APP="$BUILD_DIR/airConditioners/norvo-air"
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # A desktop session: remembered passwords go to the user's own keyring.
  "$APP"
else
  # No session bus (a bare machine): a private bus and the run's own keyring, kept in the
  # run's data folder and unlocked with a fixed word, so remembering a password neither stops
  # at a keyring prompt nor is forgotten at the next run.
  export APP
  dbus-run-session -- bash -c '
    printf "%s" "run-keyring" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || true
    exec "$APP"'
fi
