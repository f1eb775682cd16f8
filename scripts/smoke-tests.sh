#!/usr/bin/env bash
# Smoke suite: the real app on a virtual X display (Xvfb), driven with real window-system
# clicks, drags and typing (xdotool) against the loopback stand-ins of the cloud service, the
# relay server and the units, as a new user meets it:
#   1. the first-use guide, dragged through to its last page and ended there;
#   2. a login that remembers the password;
#   3. a switch drag on the settings screen;
#   4. a registration of a second account, begun while a name is typed on the login form, then
#      a logout;
#   5. a login through the name drop-down: a click on its arrow, the remembered user picked,
#      its remembered password filled in by the app;
#   6. the control tab: the running curve stopped from the extra functions, the group switched
#      off and on, the temperature slider dragged, cloud adaptive mode ended by the weather the
#      service answers with; the next group's page, whose long name the title shows whole;
#   7. a week timer switched off from the timer tab;
#   8. the message centre: both messages deleted in edit mode, the tab left and opened again;
#   9. a unit added: the settings' unit list, its two tips, the module's network list, the home
#      network's password and the new unit's form, until the service binds the unit;
#  10. the demo swipes: up on the login screen into the demo, down on the menu out of it;
#  11. the app again in Chinese, where the talking assistant answers a status question from
#      what it knows of the unit (a private sound server gives it a microphone that hears
#      silence; the speech stand-in hears every recording as that question).
# Each step waits for what it leads to (a request at the cloud stand-in, a row in the app's
# database, a screen that stopped moving) with a generous bound, never for a fixed time.
# Pictures of the steps go to <build>/screenshots/smoke_*.png.
#
# Runs in a network namespace of its own that has only loopback: it makes one when started
# outside. Needs the build (scripts/build.sh) and the packages of scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SMOKE_IN_NAMESPACE:-}" != 1 ]; then
  exec env SMOKE_IN_NAMESPACE=1 unshare -rn bash "$0" "$@"
fi
ip link set lo up

BUILD_DIR=${BUILD_DIR:-build}
BUILD=$(realpath "$BUILD_DIR")
APP="$BUILD/airConditioners/norvo-air"
PROBE="$BUILD/tests/smoke/x-window-probe"
CLOUD="$BUILD/peers/cloud/air-cloud-standin"
UNITS="$BUILD/peers/units/air-unit-standin"
RELAY="$BUILD/peers/relay/air-relay-standin"
for tool in "$APP" "$PROBE" "$CLOUD" "$UNITS" "$RELAY"; do
  [ -x "$tool" ] || { echo "smoke: $tool is not built" >&2; exit 1; }
done
SHOTS="$BUILD/screenshots"
mkdir -p "$SHOTS" "$BUILD/smoke"
rm -f "$SHOTS"/smoke_*.png  # pictures of an earlier run would pass for this one's
RUN=$(mktemp -d "$BUILD/smoke/run.XXXXXX")

# Generous bounds: CI may run this on two busy cores.
BOUND=${SMOKE_BOUND_SECONDS:-60}
CLOUD_PORT=18080
RELAY_PORT=18081
ACCOUNT=homeuser
PASSWORD=home1234
NEWCOMER=smokeuser
NEWCOMER_PASSWORD=smoke123

pids=()
cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ]; then
    echo "smoke: the app's last log lines:" >&2
    tail -n 30 "$RUN/app.log" >&2 2>/dev/null || true
    echo "smoke: requests at the cloud stand-in:" >&2
    cut -c1-160 "$RUN/requests.tsv" >&2 2>/dev/null || true
  else
    rm -rf "$RUN"
  fi
  exit "$status"
}
trap cleanup EXIT INT TERM

step() { echo "smoke: $*"; }
fail() {
  echo "smoke: FAILED: $*" >&2
  [ -n "${WIN:-}" ] && "$PROBE" save "$WIN" "$SHOTS/smoke_failure.png" 2>/dev/null || true
  exit 1
}
# wait_for DESCRIPTION COMMAND...: runs the command until it succeeds, within the bound.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + BOUND))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what (nothing within $BOUND s)"
    sleep 0.2
  done
}

# ---- The virtual display, reached only through its abstract socket inside this namespace. It
# is not reset when its last client leaves: the app is started a second time.
Xvfb -displayfd 3 -noreset -nolisten tcp -nolisten unix -screen 0 480x800x24 3>"$RUN/display" >"$RUN/xvfb.log" 2>&1 &
pids+=($!)
wait_for "the virtual display starts" grep -q . "$RUN/display"
export DISPLAY=":$(head -n1 "$RUN/display")"
display_answers() { xdotool getmouselocation >/dev/null 2>&1; }
wait_for "the virtual display answers" display_answers

# ---- A private D-Bus session with an unlocked throwaway keyring for remembered passwords.
dbus-daemon --session --nofork --nopidfile --print-address=1 --address="unix:path=$RUN/bus" >"$RUN/bus.address" 2>"$RUN/dbus.log" &
pids+=($!)
wait_for "the session bus starts" test -s "$RUN/bus.address"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/bus"
export HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
printf "%s" "smoke-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$RUN/keyring.log" 2>&1 &
pids+=($!)
keyring_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
wait_for "the keyring owns the Secret Service" keyring_ready

# ---- The stand-ins (the account with three bound units, the demo account, relay and units)
# and the app's settings for them, in English, its files in this run's folder.
source scripts/standins.sh
RECORD="$RUN/requests.tsv"
: >"$RECORD"
start_standins "$RUN" --record "$RECORD"
wait_for "the cloud stand-in listens" grep -q . "$RUN/cloud.log"
mkdir -p "$RUN/data" "$RUN/cache"
chmod 700 "$RUN/data"
write_app_settings "$RUN/config/norvo-air/settings.ini" "" "[interface]" "language=en"
DB="$RUN/data/norvo-air/rozevuz.sqlite"
XDG_CONFIG_HOME="$RUN/config" XDG_DATA_HOME="$RUN/data" XDG_CACHE_HOME="$RUN/cache" QT_QPA_PLATFORM=xcb \
  "$APP" >"$RUN/app.log" 2>&1 &
APP_PID=$!
pids+=($APP_PID)
find_window() { WIN=$(xdotool search --name "^Norvo Air$" 2>/dev/null | head -n1); [ -n "$WIN" ]; }
wait_for "the app's window shows" find_window
xdotool windowmove "$WIN" 0 0
xdotool windowfocus --sync "$WIN"

# ---- Input as the window system gives it, at window coordinates (the window is 320 x 568).
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 steps=8
  xdotool mousemove --window "$WIN" "$x1" "$y1" mousedown 1
  for ((i = 1; i <= steps; i++)); do
    xdotool mousemove --window "$WIN" $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
  done
  xdotool mouseup 1
}
# Types into the field being edited, replacing what it held (the registration form, say, starts
# with the name the login screen showed).
type_text() {
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$1"
}
settled() { "$PROBE" settle "$WIN" $((BOUND * 1000)) || fail "the screen kept moving"; }
# The control tab plays its mode clip for as long as it shows: there the menu's tab bar is
# waited on to show and stop moving.
menu_settled() { "$PROBE" menu "$WIN" $((BOUND * 1000)) || fail "the menu's tab bar did not come to rest"; }
shot() { "$PROBE" save "$WIN" "$SHOTS/smoke_$1.png"; }
# A click that leads to another screen or view: waits until the app has taken it (the window
# changed; a loaded machine may take a while) and then until the new screen stopped moving.
click_through() {
  "$PROBE" save "$WIN" "$RUN/before_click.png"
  click "$1" "$2"
  "$PROBE" change "$WIN" $((BOUND * 1000)) "$RUN/before_click.png" || fail "the click at $1,$2 changed nothing"
}
db() { sqlite3 "$DB" "$1" 2>/dev/null; }
b64() { printf "%s" "$1" | base64; }
# How many requests of the operation, with every given name=value field, reached the cloud
# stand-in (its record holds one line per request: the operation, then the fields, by tabs).
requests() {
  local operation=$1
  shift
  awk -F'\t' -v operation="$operation" -v wanted="$(IFS=$'\t'; printf "%s" "$*")" '
    BEGIN { n = split(wanted, fields, "\t") }
    $1 == operation {
      matched = 0
      for (i = 1; i <= n; i++) for (j = 2; j <= NF; j++) if ($j == fields[i]) { matched++; break }
      if (matched == n) count++
    }
    END { print count + 0 }' "$RECORD"
}
has_requests() { [ "$(requests "$@")" -ge "${WANT:-1}" ]; }
# How many lines of the app's log hold the pattern (grep's extended form).
logged() { grep -cE -- "$1" "$RUN/app.log" 2>/dev/null || true; }
has_logged() { [ "$(logged "$1")" -ge "$2" ]; }
# How many lines the app's log has now.
log_lines() { wc -l <"$RUN/app.log"; }
# logged_in_order START PATTERN...: past line START of the app's log, a line holding the first
# pattern (awk's extended form), after it one holding the next, and so on.
logged_in_order() {
  local start=$1
  shift
  awk -v start="$start" -v wanted="$(IFS=$'\037'; printf "%s" "$*")" '
    BEGIN { n = split(wanted, patterns, "\037"); next_ = 1 }
    NR > start && next_ <= n && $0 ~ patterns[next_] { next_++ }
    END { exit next_ <= n }' "$RUN/app.log"
}
# page_turned START GROUP: past line START of the app's log, a swipe on the control tab switched
# to the group, the unit's answer hid the wait view and the new page has slid in: the app drops
# input while a page slides, and the menu's tab bar stands still all along.
page_turned() {
  logged_in_order "$1" "is the focus in group [[]$2[]]" "hideIndicatorForLessTime end[.]" \
    "startPageTransition: the new page is in[.]"
}
# The unit's commands as the app issues them ("issue command:sn:N cmd:TEXT").
COMMAND_LOG="issue command:sn:[0-9-]+ cmd:"
PAGE_UPDATE="OnMainThreadAirConditionStsMessage start"
# act_until DESCRIPTION CHECK ACTION...: runs the input ACTION until the CHECK command succeeds.
# A wait that just ended leaves its overlay for a moment, and that takes the input: it is given
# again after a few seconds without the effect, within the bound.
act_until() {
  local what=$1 check=$2
  shift 2
  local deadline=$((SECONDS + BOUND))
  until $check; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what (nothing within $BOUND s)"
    "$@"
    local retry=$((SECONDS + 4))
    until $check || [ "$SECONDS" -ge "$retry" ]; do sleep 0.2; done
  done
}
# act_until_logged DESCRIPTION PATTERN COUNT ACTION...: until the app's log holds the pattern
# COUNT times.
act_until_logged() {
  local what=$1
  LOGGED_PATTERN=$2 LOGGED_COUNT=$3
  shift 3
  act_until "$what" logged_enough "$@"
}
logged_enough() { has_logged "$LOGGED_PATTERN" "$LOGGED_COUNT"; }
# open_and_switch X Y LIST_OPERATION SHOT FROM_X FROM_Y TO_X TO_Y SWITCH_OPERATION SHOT: a click at
# X Y opens a screen that fetches its list from the service; a switch dragged there sends the
# switch's operation. A picture of each.
open_and_switch() {
  local lists
  lists=$(requests "$3")
  click_through "$1" "$2"
  WANT=$((lists + 1)) wait_for "the screen fetches its list ($3)" has_requests "$3"
  settled
  shot "$4"
  drag "$5" "$6" "$7" "$8"
  WANT=1 wait_for "the dragged switch reaches the service ($9)" has_requests "$9"
  settled
  shot "${10}"
}
# The mode list's first row, cloud adaptive, lies over the mode button: one click opens the
# list, the next one at the same place chooses it.
choose_cloud_adaptive() { click "${MODE_BUTTON[@]}"; }
# The temperature slider: a tap on the temperature shows it, a drag sets 19 degrees.
drag_slider() {
  click "${TEMPERATURE[@]}"
  drag "${SLIDER_AT_26[@]}" "${SLIDER_AT_19[@]}"
}

# Places on the screens (window coordinates), as the screens lay them out in English.
GUIDE_NEXT_FROM=(260 220) GUIDE_NEXT_TO=(60 230) GUIDE_START=(160 484)
LOGIN_NAME=(208 192) LOGIN_PASSWORD=(208 256) LOGIN_ARROW=(289 192) LOGIN_BUTTON=(160 406)
LOGIN_REGISTER=(250 487) DROP_DOWN_ROW=(160 234)
# While a field is edited the login form stands 50 points higher.
LOGIN_REMEMBER_RAISED=(42 298) LOGIN_BUTTON_RAISED=(160 356)
SETTINGS_TAB=(280 541) LOGOUT=(288 42) ALERT_SURE=(227 309)
SWITCH_ON_END=(290 329) SWITCH_OFF_END=(232 329)
REGIST_NAME=(210 105) REGIST_PASSWORD=(210 145) REGIST_REPEAT=(210 185) REGIST_TERMS=(119 262)
REGIST_BUTTON_RAISED=(160 262)
# The no-unit page greets a household master without units with the first tip of adding one.
NO_UNIT_TIP_NOT_NOW=(92 346)
NO_UNIT_TIP_BUTTONS=(30 330 260 30)  # x y width height of the tip's row of buttons
# The control tab of an air conditioner, the extra functions and the timer tab.
CONTROL_TAB=(40 541) TIMER_TAB=(120 541) MESSAGES_TAB=(200 541) MORE=(36 42) BACK=(32 42) TITLE_POWER=(141 42)
CURVES_SWITCH_ON_END=(285 104) CURVES_SWITCH_OFF_END=(232 104)
MODE_BUTTON=(46 112) TEMPERATURE=(160 215) SLIDER_AT_26=(209 324) SLIDER_AT_19=(96 324)
WEATHER_ALERT_BUTTONS=(30 322 260 34) WEATHER_ALERT_OK=(227 339)
TIMER_SWITCH_ON_END=(287 118) TIMER_SWITCH_OFF_END=(243 118)
# Adding a unit: the settings' unit row, the list's Add button, the Next buttons of its two tips
# (x y width height of their rows, then the button), the first network, the password screen
# and the form's Next.
SETTINGS_UNITS_ROW=(160 158) UNITS_ADD=(291 42)
FIRST_TIP_BUTTONS=(30 330 260 34) FIRST_TIP_NEXT=(228 347) SECOND_TIP_BUTTONS=(30 322 260 34) SECOND_TIP_NEXT=(228 339)
FIRST_NETWORK=(160 134) WIFI_PASSWORD_FIELD=(205 214) WIFI_PASSWORD_NEXT=(155 289) NEW_UNIT_NEXT=(165 523)
HOME_WIFI_PASSWORD=home-wifi-42
# The message centre: Edit (Done while editing), the first row's red minus and its Delete.
MESSAGES_EDIT=(287 42) FIRST_MESSAGE_MINUS=(19 101) FIRST_MESSAGE_DELETE=(270 101)
# A swipe to the next group's page (in Chinese too), the speak button and the answer's bubble
# (x y width height, below the recording panel).
NEXT_GROUP_FROM=(260 300) NEXT_GROUP_TO=(60 300) SPEAK_BUTTON=(55 482) ANSWER_BUBBLE=(40 368 240 30)

log_out() {
  click "${SETTINGS_TAB[@]}"
  settled
  click_through "${LOGOUT[@]}"
  settled
  click "${ALERT_SURE[@]}"
  WANT=$1 wait_for "the logout reaches the service" has_requests userauth/logout
  settled
}

# 1. The guide: five pages in English, the start button on the last one.
step "the first-use guide"
settled
shot guide_first_page
for _ in 1 2 3 4; do
  drag "${GUIDE_NEXT_FROM[@]}" "${GUIDE_NEXT_TO[@]}"
  settled
done
shot guide_last_page
[ "$(db "select isFirst from FuncGroupSts where FuncName = 'Lancher'")" != "0" ] || fail "the guide ended before its start button"
click "${GUIDE_START[@]}"
guide_ended() { [ "$(db "select isFirst from FuncGroupSts where FuncName = 'Lancher'")" = "0" ]; }
wait_for "the start button ends the guide" guide_ended
settled
shot login_first

# 2. A login with the password remembered.
step "a login that remembers the password"
click "${LOGIN_NAME[@]}"
type_text "$ACCOUNT"
click "${LOGIN_PASSWORD[@]}"
type_text "$PASSWORD"
click "${LOGIN_REMEMBER_RAISED[@]}"
shot login_typed
click "${LOGIN_BUTTON_RAISED[@]}"
WANT=1 wait_for "the typed login reaches the service" has_requests userauth/login "user=$ACCOUNT" "pass=$(b64 "$PASSWORD")"
remembered() { [ "$(db "select isremember from user where username = '$ACCOUNT'")" = "1" ]; }
wait_for "the account is remembered" remembered
wait_for "the menu shows the account's units" has_requests device/get_info
menu_settled
shot menu

# 3. A switch drag: the receive-messages switch of the settings, dragged to its other end.
step "a switch drag"
click_through "${SETTINGS_TAB[@]}"
settled
before=$(db "select recvmsg from user where username = '$ACCOUNT'")
if [ "$before" = "0" ]; then
  drag "${SWITCH_OFF_END[@]}" "${SWITCH_ON_END[@]}"
  want=1
else
  drag "${SWITCH_ON_END[@]}" "${SWITCH_OFF_END[@]}"
  want=0
fi
switched() { [ "$(db "select recvmsg from user where username = '$ACCOUNT'")" = "$want" ]; }
wait_for "the dragged switch changes the stored setting" switched
settled
shot settings_switch_dragged
log_out 1
shot login_after_logout

# 4. A registration of a second account, which logs it in; then out again. The newcomer types a
#    name first: while the field is edited Register stays where it stood, and one click there
#    opens the registration.
step "a registration"
click "${LOGIN_NAME[@]}"
type_text "$NEWCOMER"
settled
shot login_typing
click_through "${LOGIN_REGISTER[@]}"
settled
shot registration
click "${REGIST_TERMS[@]}"
click "${REGIST_NAME[@]}"
type_text "$NEWCOMER"
click "${REGIST_PASSWORD[@]}"
type_text "$NEWCOMER_PASSWORD"
click "${REGIST_REPEAT[@]}"
type_text "$NEWCOMER_PASSWORD"
shot registration_filled
click "${REGIST_BUTTON_RAISED[@]}"
WANT=1 wait_for "the registration reaches the service" has_requests userauth/register "user=$NEWCOMER" \
  "pass=$(b64 "$NEWCOMER_PASSWORD")"
WANT=1 wait_for "the new account logs in" has_requests userauth/login "user=$NEWCOMER"
# The menu comes with the tip for an account without units: its buttons' light row over the
# dark screen (the waits before it are dark too, so a still moment of theirs is not taken).
"$PROBE" light "$WIN" $((BOUND * 1000)) "${NO_UNIT_TIP_BUTTONS[@]}" || fail "the no-unit tip did not show"
settled
shot no_unit_tip
click "${NO_UNIT_TIP_NOT_NOW[@]}"
menu_settled
log_out 2

# 5. The drop-down: the arrow opens it, the remembered account is picked, and the app fills in
#    its password (the last user, the newcomer, has none remembered).
step "a login through the drop-down with a remembered password"
logins_before=$(requests userauth/login "user=$ACCOUNT" "pass=$(b64 "$PASSWORD")")
click_through "${LOGIN_ARROW[@]}"
settled
shot login_dropdown
click_through "${DROP_DOWN_ROW[@]}"  # the first name of the history: the remembered account
settled
shot login_picked
click "${LOGIN_BUTTON[@]}"
WANT=$((logins_before + 1)) wait_for "the picked account logs in with its remembered password" \
  has_requests userauth/login "user=$ACCOUNT" "pass=$(b64 "$PASSWORD")"
menu_settled

# 6. The control tab of the living room's air conditioner.
step "the control tab"
wait_for "the powered-on page shows" has_logged "$PAGE_UPDATE" 1
menu_settled
shot control_powered_on
# A curve runs there: the extra functions' curve switch stops it, so no command asks first.
open_and_switch "${MORE[@]}" sleepline/get_info extra_functions "${CURVES_SWITCH_ON_END[@]}" "${CURVES_SWITCH_OFF_END[@]}" \
  sleepline/sleep_unexec_by_mac extra_functions_curve_stopped
click_through "${BACK[@]}"
menu_settled
# The group off and on again from the title's power button.
offs=$(logged "${COMMAND_LOG}20e001:30e001")
act_until_logged "the power button switches the group off" "${COMMAND_LOG}20e001:30e001" $((offs + 1)) click "${TITLE_POWER[@]}"
settled
shot control_powered_off
ons=$(logged "${COMMAND_LOG}20e001:30e002")
updates=$(logged "$PAGE_UPDATE")
act_until_logged "the power button switches the group on" "${COMMAND_LOG}20e001:30e002" $((ons + 1)) click "${TITLE_POWER[@]}"
wait_for "the powered-on page shows again" has_logged "$PAGE_UPDATE" $((updates + 1))
menu_settled
temperatures=$(logged "${COMMAND_LOG}.*20e002:")
act_until_logged "the slider sets the temperature" "${COMMAND_LOG}.*20e002:" $((temperatures + 1)) drag_slider
menu_settled
shot control_slider
# Cloud adaptive: the service sets the units through the relay and answers with the weather.
cloud_asked() { has_requests air/auto_set/; }
act_until "cloud adaptive asks the service" cloud_asked choose_cloud_adaptive
"$PROBE" light "$WIN" $((BOUND * 1000)) "${WEATHER_ALERT_BUTTONS[@]}" || fail "cloud adaptive did not end with the weather"
grep -q "set \[a0b1c2d3e401\] to cloud mode" "$RUN/app.log" || fail "the unit did not report cloud mode"
shot control_cloud_adaptive
click "${WEATHER_ALERT_OK[@]}"
menu_settled
# The conservatory's group, one page on, has a long name: the title shows it whole between the
# bar's buttons. Then back to the living room.
before_swipe=$(log_lines)
drag "${NEXT_GROUP_FROM[@]}" "${NEXT_GROUP_TO[@]}"
wait_for "the swipe switches to the group with the long name, its wait view goes and its page is in" \
  page_turned "$before_swipe" 1
menu_settled
shot control_long_group_name
before_swipe=$(log_lines)
drag "${NEXT_GROUP_TO[@]}" "${NEXT_GROUP_FROM[@]}"
wait_for "the swipe switches back to the living room, its wait view goes and its page is in" \
  page_turned "$before_swipe" 0
menu_settled

# 7. A week timer: the first air-conditioner timer switched off.
step "a week timer"
open_and_switch "${TIMER_TAB[@]}" weektiming/get_weektiming timers "${TIMER_SWITCH_ON_END[@]}" "${TIMER_SWITCH_OFF_END[@]}" \
  weektiming/change_weektiming_status timer_switched_off

# 8. The message centre: each message deleted from edit mode (its red minus, then Delete), until
#    none is left; the emptied list stays empty when the tab is left and opened again.
step "the message centre"
click_through "${MESSAGES_TAB[@]}"
messages_stored() { [ "$(db "select count(*) from HelpMsgTbl")" -ge 1 ]; }
wait_for "the service's messages are stored" messages_stored
settled
shot message_centre
click "${MESSAGES_EDIT[@]}"
settled
while [ "$(db "select count(*) from HelpMsgTbl")" -ge 1 ]; do
  left=$(db "select count(*) from HelpMsgTbl")
  click "${FIRST_MESSAGE_MINUS[@]}"
  settled
  click "${FIRST_MESSAGE_DELETE[@]}"
  one_fewer() { [ "$(db "select count(*) from HelpMsgTbl")" -lt "$left" ]; }
  wait_for "Delete removes the message" one_fewer
  settled
done
shot message_centre_after_delete
click "${MESSAGES_EDIT[@]}"  # Done
settled
click_through "${CONTROL_TAB[@]}"
menu_settled
click_through "${MESSAGES_TAB[@]}"
settled
shot message_centre_reopened
[ "$(db "select count(*) from HelpMsgTbl")" = 0 ] || fail "a deleted message came back"

# 9. A unit added through the module's access point, bound by the service.
step "adding a unit"
click_through "${SETTINGS_TAB[@]}"
settled
click_through "${SETTINGS_UNITS_ROW[@]}"
settled
shot unit_list
click "${UNITS_ADD[@]}"
"$PROBE" light "$WIN" $((BOUND * 1000)) "${FIRST_TIP_BUTTONS[@]}" || fail "the first tip of adding a unit did not show"
shot add_unit_first_tip
click "${FIRST_TIP_NEXT[@]}"
"$PROBE" light "$WIN" $((BOUND * 1000)) "${SECOND_TIP_BUTTONS[@]}" || fail "the second tip did not show"
click "${SECOND_TIP_NEXT[@]}"
wait_for "the network list asks the module" grep -q "set pause monitor \[1\]" "$RUN/app.log"
settled
shot network_list
click_through "${FIRST_NETWORK[@]}"
settled
click "${WIFI_PASSWORD_FIELD[@]}"
type_text "$HOME_WIFI_PASSWORD"
shot wifi_password
click_through "${WIFI_PASSWORD_NEXT[@]}"
settled
shot new_unit_form
click "${NEW_UNIT_NEXT[@]}"
WANT=1 wait_for "the service binds the new unit" has_requests device/dev_bind
settled
menu_settled
shot unit_added
log_out 3

# 10. The demo: an upward swipe on the login screen, a downward one on the menu.
step "the demo swipes"
drag 160 470 160 170
WANT=1 wait_for "the upward swipe logs the demo account in" has_requests userauth/login "user=NorvoVirtual"
menu_settled
shot demo_menu
drag 160 150 160 450
WANT=4 wait_for "the downward swipe leaves the demo" has_requests userauth/logout
settled
shot demo_left

# 11. The app again, in Chinese with the assistant's services and a sound server whose
#     microphone hears silence; the speech stand-in hears each recording as "空调状态".
step "the assistant answers a status question"
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$RUN/pulse.sock" \
  -L "module-null-source source_name=microphone" -L "module-null-sink sink_name=speaker" >"$RUN/pulse.log" 2>&1 &
pids+=($!)
wait_for "the sound server listens" test -S "$RUN/pulse.sock"
start_speech_standin "$RUN"
wait_for "the speech stand-in listens" grep -q . "$RUN/speech.log"
write_app_settings "$RUN/config/norvo-air/settings.ini" "" "[interface]" "language=zh-Hans" "${SPEECH_SETTINGS[@]}"
echo "---- the app again, in Chinese" >>"$RUN/app.log"
XDG_CONFIG_HOME="$RUN/config" XDG_DATA_HOME="$RUN/data" XDG_CACHE_HOME="$RUN/cache" QT_QPA_PLATFORM=xcb \
  PULSE_SERVER="unix:$RUN/pulse.sock" "$APP" >>"$RUN/app.log" 2>&1 &
pids+=($!)
WIN=""
wait_for "the app's window shows again" find_window
xdotool windowmove "$WIN" 0 0
xdotool windowfocus --sync "$WIN"
settled
shot login_chinese
# The remembered account with its remembered password.
logins_before=$(requests userauth/login "user=$ACCOUNT" "pass=$(b64 "$PASSWORD")")
click "${LOGIN_BUTTON[@]}"
WANT=$((logins_before + 1)) wait_for "the remembered account logs in" \
  has_requests userauth/login "user=$ACCOUNT" "pass=$(b64 "$PASSWORD")"
menu_settled
# The conservatory's air conditioner, one page on: its speak button is the assistant's. The swipe
# switches the group behind the control tab's wait view, which takes touches until the unit's
# answer hides it and slides the new page in. A loaded machine may show the old page at rest for
# a while before it takes the swipe at all, so the resting menu alone does not say the switch is
# over.
before_swipe=$(log_lines)
drag "${NEXT_GROUP_FROM[@]}" "${NEXT_GROUP_TO[@]}"
wait_for "the swipe switches to the conservatory's group, its wait view goes and its page is in" \
  page_turned "$before_swipe" 1
menu_settled
shot control_chinese
# The first tap wakes the assistant, which greets; the next one records.
spoken=$(logged "speech ended")
click "${SPEAK_BUTTON[@]}"
wait_for "the assistant greets" has_logged "speech ended" $((spoken + 1))
answers=$(logged "adjust keyword request finished")
unsent=$(logged "has no frame")
act_until_logged "the recording is heard and answered" "adjust keyword request finished" $((answers + 1)) \
  click "${SPEAK_BUTTON[@]}"
"$PROBE" light "$WIN" $((BOUND * 1000)) "${ANSWER_BUBBLE[@]}" || fail "the answer's bubble did not show"
[ "$(logged "has no frame")" = "$unsent" ] || fail "the status question was sent to the unit as a command"
shot assistant_status_answer

echo "smoke: 11 passed, 0 failed"
