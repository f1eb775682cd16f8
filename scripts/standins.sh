# Sourced by scripts/run.sh and scripts/smoke-tests.sh: the loopback stand-ins of the cloud
# service, the relay server and three units with a ready home, and the app's settings that
# point the app at them. The caller sets BUILD_DIR, ACCOUNT, PASSWORD, CLOUD_PORT and
# RELAY_PORT and keeps the array pids, to which every process started here is added.

# The simulated units answer as a0b1c2d3e400 (the purifier), a0b1c2d3e401 and a0b1c2d3e402.
STANDIN_AIRCON_TYPE=0000000000000000C040000000041410
STANDIN_PURIFIER_TYPE=01c12002400081084040000000000000
STANDIN_UNIT_PORT=56800

# start_standins RUN_DIR [more arguments of the cloud stand-in]: the three stand-ins, their
# output in RUN_DIR/cloud.log, units.log and relay.log.
start_standins() {
  local run_dir=$1
  shift
  # The demo account exists on the real service too: the demo mode logs in with it. Each unit
  # has a year of hourly electricity use and indoor readings for the energy tab and air report.
  cat >"$run_dir/seed.txt" <<SEED
account $ACCOUNT $PASSWORD
account NorvoVirtual 780915
relay 127.0.0.1 $RELAY_PORT
unit a0b1c2d3e401 00000002 $STANDIN_AIRCON_TYPE g1 Living Living room unit
unit a0b1c2d3e402 00000002 $STANDIN_AIRCON_TYPE g2 Bedroom Bedroom unit
unit a0b1c2d3e400 00000033 $STANDIN_PURIFIER_TYPE g1 Living Air purifier
energy a0b1c2d3e401 366
energy a0b1c2d3e402 366
energy a0b1c2d3e400 366
SEED
  "$BUILD_DIR/peers/cloud/air-cloud-standin" --host 127.0.0.1 --port "$CLOUD_PORT" --seed "$run_dir/seed.txt" "$@" \
    >"$run_dir/cloud.log" 2>&1 &
  pids+=($!)
  "$BUILD_DIR/peers/units/air-unit-standin" --units 3 --purifiers 1 --base-address 127.0.0.2 \
    --broadcast-address 127.255.255.255 --module-address 127.0.0.10 --module-port 56797 >"$run_dir/units.log" 2>&1 &
  pids+=($!)
  # The relay stand-in takes commands on its input and ends at its end: keep it open.
  mkfifo "$run_dir/relay.in"
  exec {STANDIN_RELAY_INPUT}<>"$run_dir/relay.in"
  "$BUILD_DIR/peers/relay/air-relay-standin" --address 127.0.0.1 --port "$RELAY_PORT" \
    --unit "a0b1c2d3e400=127.0.0.2:$STANDIN_UNIT_PORT" --unit "a0b1c2d3e401=127.0.0.3:$STANDIN_UNIT_PORT" \
    --unit "a0b1c2d3e402=127.0.0.4:$STANDIN_UNIT_PORT" <&"$STANDIN_RELAY_INPUT" >"$run_dir/relay.log" 2>&1 &
  pids+=($!)
}

# write_app_settings FILE [more INI lines]: the app's settings for the stand-ins.
write_app_settings() {
  local file=$1
  shift
  mkdir -p "$(dirname "$file")"
  {
    cat <<INI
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
    printf "%s\n" "$@"
  } >"$file"
}
