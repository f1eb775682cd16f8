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
UNIT_PORT=56800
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

# The simulated units answer as a0b1c2d3e400 (the purifier), a0b1c2d3e401 and a0b1c2d3e402.
AIRCON_TYPE=0000000000000000C040000000041410
PURIFIER_TYPE=01c12002400081084040000000000000
# The demo account exists on the real service too: the demo mode logs in with it. Each unit
# has a year of hourly electricity use and indoor readings for the energy tab and air report.
cat > "$RUN_DIR/seed.txt" <<SEED
account $ACCOUNT $PASSWORD
account NorvoVirtual 780915
relay 127.0.0.1 $RELAY_PORT
unit a0b1c2d3e401 00000002 $AIRCON_TYPE g1 Living Living room unit
unit a0b1c2d3e402 00000002 $AIRCON_TYPE g2 Bedroom Bedroom unit
unit a0b1c2d3e400 00000033 $PURIFIER_TYPE g1 Living Air purifier
# Sleep curves: three system curves to list and download, an own curve running in the living room.
curve system S1 1,2,3,4,5,6,7 22:00,26,22:30,26,23:00,27,23:30,27,00:00,26,00:30,26,01:00,25,01:30,25,02:00,24,02:30,24,03:00,24,03:30,25,04:00,25,04:30,26,05:00,26,05:30,26,06:00,26 Deep sleep
curve system S2 6,7 13:00,26,13:30,25,14:00,25,14:30,26 Afternoon nap
curve system S3 1,2,3,4,5 23:00,25,23:30,24,00:00,24,00:30,23,01:00,23,01:30,24,02:00,25 Cool night
curve own C1 1,2,3,4,5,6,7 22:30,26,23:00,26,23:30,25,00:00,25,00:30,25,01:00,25,01:30,26,02:00,26 My night
running a0b1c2d3e401 C1
# Week timers of both kinds: the air conditioners on in the morning, off at night; the purifier at weekends.
task T1 00000002 START 07:00 Y 1,2,3,4,5 a0b1c2d3e401,a0b1c2d3e402 20e001:30e002,20e004:30e0W6,20e007:30e0M2,20e002:5052,END
task T2 00000002 STOP 23:30 N - a0b1c2d3e402 20e001:30e001,END
task T3 00000033 START 09:00 Y 6,7 a0b1c2d3e400 221001:221001,END
energy a0b1c2d3e401 366
energy a0b1c2d3e402 366
energy a0b1c2d3e400 366
SEED

"$BUILD_DIR/peers/cloud/air-cloud-standin" --host 127.0.0.1 --port "$CLOUD_PORT" --seed "$RUN_DIR/seed.txt" >/dev/null &
pids+=($!)
echo "cloud stand-in on 127.0.0.1:$CLOUD_PORT"

"$BUILD_DIR/peers/units/air-unit-standin" --units 3 --purifiers 1 --base-address 127.0.0.2 \
  --broadcast-address 127.255.255.255 --module-address 127.0.0.10 --module-port 56797 >/dev/null &
pids+=($!)
echo "a purifier and two air conditioners on 127.0.0.2 to 127.0.0.4, a module on 127.0.0.10"

RELAY_STANDIN="$BUILD_DIR/peers/relay/air-relay-standin"
if [ -x "$RELAY_STANDIN" ]; then
  # The relay stand-in takes commands on its input and ends at its end: keep it open.
  mkfifo "$RUN_DIR/relay.in"
  exec 3<>"$RUN_DIR/relay.in"
  "$RELAY_STANDIN" --address 127.0.0.1 --port "$RELAY_PORT" \
    --unit "a0b1c2d3e400=127.0.0.2:$UNIT_PORT" --unit "a0b1c2d3e401=127.0.0.3:$UNIT_PORT" \
    --unit "a0b1c2d3e402=127.0.0.4:$UNIT_PORT" <&3 >/dev/null &
  pids+=($!)
  echo "relay stand-in on 127.0.0.1:$RELAY_PORT"
fi

cat > "$RUN_DIR/config/norvo-air/settings.ini" <<INI
[cloud]
host=127.0.0.1
port=$CLOUD_PORT
scheme=http

[relay]
default_port=$RELAY_PORT

[discovery]
broadcast_address=127.255.255.255

[module]
host=127.0.0.10

[device]
wifi_interface=lo

[network]
probe_host_1=127.0.0.1
probe_host_2=127.0.0.1
probe_port=$CLOUD_PORT

[location]
enabled=0
INI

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
