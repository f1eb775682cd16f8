#!/usr/bin/env bash
# Installs, builds, starts the stand-in peers on loopback and runs the app against them.
# The app's settings and files for this run live in build/run/, so a developer's own
# settings are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

BUILD_DIR=${BUILD_DIR:-build}
RUN_DIR="$PWD/$BUILD_DIR/run"
CLOUD_PORT=${CLOUD_PORT:-18080}
mkdir -p "$RUN_DIR/config/norvo-air" "$RUN_DIR/data" "$RUN_DIR/cache"
chmod 700 "$RUN_DIR/data"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

"$BUILD_DIR/peers/cloud/air-cloud-standin" --host 127.0.0.1 --port "$CLOUD_PORT" >/dev/null &
pids+=($!)
echo "cloud stand-in on 127.0.0.1:$CLOUD_PORT"

UNIT_STANDIN="$BUILD_DIR/peers/units/air-unit-standin"
if [ -x "$UNIT_STANDIN" ]; then
  "$UNIT_STANDIN" --units 2 --purifiers 1 --base-address 127.0.0.2 \
    --broadcast-address 127.255.255.255 --module-address 127.0.0.10 --module-port 56797 &
  pids+=($!)
  echo "two stand-in air conditioners and a purifier on 127.0.0.2 to 127.0.0.4, a module on 127.0.0.10"
fi

cat > "$RUN_DIR/config/norvo-air/settings.ini" <<INI
[cloud]
host=127.0.0.1
port=$CLOUD_PORT
scheme=http

[discovery]
broadcast_address=127.255.255.255

[module]
host=127.0.0.10

[device]
wifi_interface=lo
INI

export XDG_CONFIG_HOME="$RUN_DIR/config" XDG_DATA_HOME="$RUN_DIR/data" XDG_CACHE_HOME="$RUN_DIR/cache"
APP="$BUILD_DIR/airConditioners/norvo-air"
if [ -x "$APP" ]; then
  "$APP"
else
  echo "The app's window is not built yet; the stand-ins run until you press Ctrl-C."
  while true; do sleep 3600; done
fi
