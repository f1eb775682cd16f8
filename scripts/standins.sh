# Sourced by scripts/run.sh and scripts/smoke-tests.sh: the loopback stand-ins of the cloud
# service, the relay server and three units with a ready home, and the app's settings that
# point the app at them. The caller sets BUILD_DIR, ACCOUNT, PASSWORD, CLOUD_PORT and
# RELAY_PORT and keeps the array pids, to which every process started here is added.

# The simulated units answer as a0b1c2d3e400 (the purifier), a0b1c2d3e401 and a0b1c2d3e402.
STANDIN_AIRCON_TYPE=0000000000000000C040000000041410
STANDIN_PURIFIER_TYPE=01c12002400081084040000000000000
STANDIN_UNIT_PORT=56800
# The settings sections that name the stand-ins' hosts, ports, accounts and credentials: the
# run's settings file has its own, and the user's settings never bring theirs in.
STANDIN_SETTINGS_SECTIONS=(cloud relay unit discovery module demo device network location semantics speech)

# start_standins RUN_DIR [more arguments of the cloud stand-in]: the three stand-ins, their
# output in RUN_DIR/cloud.log, units.log and relay.log. RUN_DIR is made the owner's alone: the
# seed and the cloud stand-in's journal lie there.
start_standins() {
  local run_dir=$1
  shift
  chmod 700 "$run_dir"
  # The demo account exists on the real service too: the demo mode logs in with it. Each unit
  # has a year of hourly electricity use and indoor readings for the energy tab and air report.
  cat >"$run_dir/seed.txt" <<SEED
account $ACCOUNT $PASSWORD
account NorvoVirtual 780915
relay 127.0.0.1 $RELAY_PORT
unit a0b1c2d3e401 00000002 $STANDIN_AIRCON_TYPE g1 Living Living room unit
unit a0b1c2d3e402 00000002 $STANDIN_AIRCON_TYPE g2 Conservatory Conservatory unit
unit a0b1c2d3e400 00000033 $STANDIN_PURIFIER_TYPE g1 Living Air purifier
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
# Messages waiting on the service: the message centre fetches them once after the login.
message 2026-12-01 09:30:00 Welcome,Your home and its three units are ready. Open a message to read it whole.
message 2026-12-02 18:05:00 Filter reminder,The living room unit has run 500 hours since its filter was last cleaned. A clean filter saves energy.
energy a0b1c2d3e401 366
energy a0b1c2d3e402 366
energy a0b1c2d3e400 366
SEED
  "$BUILD_DIR/peers/cloud/air-cloud-standin" --host 127.0.0.1 --port "$CLOUD_PORT" --seed "$run_dir/seed.txt" "$@" \
    >"$run_dir/cloud.log" 2>&1 &
  pids+=($!)
  "$BUILD_DIR/peers/units/air-unit-standin" --units 3 --purifiers 1 --base-address 127.0.0.2 \
    --broadcast-address 127.255.255.255 --module-address 127.0.0.10 --module-port 56797 \
    --module-unit-address 127.0.0.11 >"$run_dir/units.log" 2>&1 &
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
  # Owner-only: the run's service credentials are in it.
  (umask 077; : >"$file")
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
wifi_name=HomeNet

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

# own_settings_lines FILE: the lines of a user's own settings file that a run keeps: every
# section but the stand-ins' (STANDIN_SETTINGS_SECTIONS), and only lines the app's settings
# reader takes (a line it cannot read would make it drop the whole file, and the app would then
# reach for the real service's hosts). Lines are read as GLib's key-file reader, the app's,
# reads them: a CR before the line's end and blanks before the line's text do not count, "#"
# starts a comment line, a section header is "[" NAME "]". A section is the stand-ins' however
# its name is written: in any letter case, with blanks inside the brackets, or with a comment
# after the header (which the app's reader would refuse; the copy writes the header without
# it). Below a header that cannot be read nothing is kept, so no key lands in the section
# before it.
own_settings_lines() {
  local file=$1
  [ -f "$file" ] || return 0
  local sections
  sections=$(IFS='|'; printf "%s" "${STANDIN_SETTINGS_SECTIONS[*]}")
  LC_ALL=C.UTF-8 grep -ax '.*' "$file" | LC_ALL=C.UTF-8 awk -v standins="^($sections)\$" '
    { sub(/\r$/, ""); sub(/^[ \t]+/, "") }
    /^\[/ {
      keep = 0
      bracket = index($0, "]")
      if (bracket == 0) next
      name = substr($0, 2, bracket - 2)
      if (substr($0, bracket + 1) !~ /^[ \t]*([#;].*)?$/ || name !~ /^[A-Za-z0-9_ .-]+$/) next
      spelled = tolower(name)
      gsub(/^[ \t]+|[ \t]+$/, "", spelled)
      if (spelled == "" || spelled ~ standins) next
      keep = 1
      print "[" name "]"
      next
    }
    keep && /^[A-Za-z0-9_.-]+[ \t]*=/ { print }
  '
}

# write_run_settings FILE OWN_FILE [more INI lines]: the app's settings for the stand-ins
# (write_app_settings with the lines given), then what a run keeps of the user's own settings
# file OWN_FILE (own_settings_lines).
write_run_settings() {
  local file=$1 own_file=$2
  shift 2
  local own_lines
  mapfile -t own_lines < <(own_settings_lines "$own_file")
  write_app_settings "$file" "$@" "" "${own_lines[@]}"
}

# start_speech_standin RUN_DIR: the assistant's voice-semantics and speech services on
# 127.0.0.1:$SEMANTICS_PORT and :$SPEECH_PORT (defaults 16082 and 16083) with credentials made
# for this run; every recording is heard as $SPEECH_ANSWER (default "空调状态"). Sets
# SPEECH_SETTINGS to the app's settings lines for it (they hold the credentials: the settings
# file is owner-only).
start_speech_standin() {
  local run_dir=$1
  SEMANTICS_PORT=${SEMANTICS_PORT:-16082}
  SPEECH_PORT=${SPEECH_PORT:-16083}
  local developer_id appid password
  developer_id=$(cat /proc/sys/kernel/random/uuid)
  appid=$(head -c4 /dev/urandom | od -An -tx1 | tr -d ' \n')
  password="quiet-$(head -c4 /dev/urandom | od -An -tx1 | tr -d ' \n')-stone"
  (umask 077; printf "%s\n" "$password" >"$run_dir/semantics-password")
  mkdir -p "$run_dir/speech"
  espeak-ng -v cmn -w "$run_dir/speech/answer.wav" "设置成功" 2>/dev/null \
    && lame --quiet -m m -b 32 "$run_dir/speech/answer.wav" "$run_dir/speech/answer.mp3" 2>/dev/null || true
  "$BUILD_DIR/peers/speech/air-speech-standin" --host 127.0.0.1 --semantics-port "$SEMANTICS_PORT" \
    --speech-port "$SPEECH_PORT" --developer-id "$developer_id" --password-file "$run_dir/semantics-password" \
    --appid "$appid" --speech-file "$run_dir/speech/answer.mp3" --answer "${SPEECH_ANSWER:-空调状态}" \
    >"$run_dir/speech.log" 2>&1 &
  pids+=($!)
  SPEECH_SETTINGS=(
    "" "[semantics]" "host=127.0.0.1" "port=$SEMANTICS_PORT" "developer_id=$developer_id"
    "communication_password=$password"
    "" "[speech]" "service_url=http://127.0.0.1:$SPEECH_PORT/index.htm" "appid=$appid"
    "recognition_base=http://127.0.0.1:$SPEECH_PORT" "tts_base=http://127.0.0.1:$SPEECH_PORT"
  )
}
