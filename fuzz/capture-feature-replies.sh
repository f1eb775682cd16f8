#!/usr/bin/env bash
# Writes the seed corpus of fuzz_feature_reply: real replies of the cloud stand-in to the
# energy, air-report, feedback and newest-document operations, asked over loopback with a
# seeded account. Run inside a network namespace of its own (unshare -rn) after a build:
#   unshare -rn bash fuzz/capture-feature-replies.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
OUT=fuzz/seeds/fuzz_feature_reply
ip link set lo up 2>/dev/null || true

work=$(mktemp -d)
standin=
cleanup() {
  [ -n "$standin" ] && kill "$standin" 2>/dev/null && wait "$standin" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/seed.txt" <<SEED
account seeduser seed1234
unit a0b1c2d3e401 00000002 0000000000000000C040000000041410 g1 Living Living room unit
unit a0b1c2d3e402 00000002 0000000000000000C040000000041410 g2 Bedroom Bedroom unit
energy a0b1c2d3e401 400
energy a0b1c2d3e402 400
SEED
"$BUILD_DIR/peers/cloud/air-cloud-standin" --host 127.0.0.1 --port 0 --seed "$work/seed.txt" >"$work/port" 2>"$work/log" &
standin=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || { cat "$work/log"; exit 1; }

# ask PATH ELEMENT FIELDS...: the reply body of one operation.
ask() {
  local path=$1 element=$2
  shift 2
  curl -sS --max-time 10 -H 'Content-Type: text/xml; charset=utf-8' -H 'language: en' \
    --data-binary "<?xml version=\"1.0\" encoding=\"utf-8\"?><$element>$*</$element>" \
    "http://127.0.0.1:$port/domix/webservice/$path"
}
field() { printf '<%s>%s</%s>' "$1" "$2" "$1"; }

login=$(ask userauth/login login "$(field user seeduser)$(field pass "$(printf seed1234 | base64)")")
session=$(sed -n 's:.*<session>\([^<]*\)</session>.*:\1:p' <<<"$login")
[ -n "$session" ] || { echo "no session: $login"; exit 1; }
S=$(field session "$session")
macs=$(field mac "A0B1C2D3E401,A0B1C2D3E402")
today=$(date +%Y-%m-%d)
yesterday=$(date -d yesterday +%Y-%m-%d)

mkdir -p "$OUT"
ask electric/get_electric/ get_zaircon_cloud_electric "$S$macs$(field start "$yesterday 00")$(field end "$yesterday 23")$(field step STEP_HOUR)" >"$OUT/energy_by_hour"
ask electric/get_electric/ get_zaircon_cloud_electric "$S$macs$(field start "$(date -d '-20 days' +%Y-%m-%d)")$(field end "$today")$(field step STEP_DAY)" >"$OUT/energy_by_day"
ask electric/get_electric/ get_zaircon_cloud_electric "$S$macs$(field start "$(date -d '-11 months' +%Y-%m)")$(field end "$(date +%Y-%m)")$(field step STEP_MONTH)" >"$OUT/energy_by_month"
ask electric/get_electric_week get_electric_week "$S$macs$(field date "$yesterday")" >"$OUT/energy_week"
ask electric/get_electric/ get_zaircon_cloud_electric "$(field session expired)$macs$(field start "$today")$(field end "$today")$(field step STEP_DAY)" >"$OUT/energy_session_void"
for flag in 1 2 3; do
  ask air_analysis_report/get_reportdata/ get_reportdata_info "$S$macs$(field searchtime "$yesterday")$(field timeflag $flag)" >"$OUT/air_report_$flag"
done

# A suggestion with a picture (a 2 by 2 PNG), then the conversation and the picture.
png=$(python3 -c '
import base64, struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes([200, 40, 40] * 2) for _ in range(2))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
print(base64.b64encode(png).decode())')
ask suggestion/send_suggestion send_suggestion "$S$(field suggestion_content 'The unit beeps at night')<suggestion_pic_node>$(field pic_base64 "$png")</suggestion_pic_node>" >/dev/null
ask suggestion/send_suggestion send_suggestion "$S$(field suggestion_content 'Thanks')" >/dev/null
ask suggestion/get_feedback get_feedback "$S" >"$OUT/feedback_conversation"
address=$(sed -n 's:.*<pic1_url>\([^<]*\)</pic1_url>.*:\1:p' "$OUT/feedback_conversation")
[ -n "$address" ] || { echo "no picture address"; exit 1; }
ask suggestion/get_suggestion_pic get_suggestion_pic "$S$(field pic_url "$address")" >"$OUT/feedback_picture"
ask suggestion/get_suggestion_pic get_suggestion_pic "$S$(field pic_url http://cdn/none.jpg)" >"$OUT/feedback_picture_refused"

ask newest/getDoc/ getNewestDocInfo "$(field docId 0)$(field language enus)$(field phoneType ios)" >"$OUT/newest_document"
ask newest/getDoc/ getNewestDocInfo "$(field docId 0)$(field language xx)$(field phoneType ios)" >"$OUT/newest_document_none"
ls -l "$OUT"
