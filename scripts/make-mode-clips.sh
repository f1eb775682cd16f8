#!/usr/bin/env bash
# Makes the app's own animation resources with ffmpeg:
#  - the run-mode videos (airMode_<Mode>.mp4 opening clip and airMode_<Mode>_1/_2.mp4 loop
#    clips): slow colour gradients, Motion JPEG in MP4 so that both the GStreamer (jpegdec) and
#    the FFmpeg back ends of Qt Multimedia play them. A clip plays whenever the control tab
#    shows a unit that is on, so its decoder stays in memory all that time: the JPEG decoder
#    lives in a library the app maps anyway for its pictures and keeps a frame or two, where a
#    VP9 decoder maps a large library of its own and keeps a pool of reference frames;
#  - the temperature digits: animated air_Num_<d>.gif and still air_Nornum_<d>.png.
# The results are committed, so a build never needs ffmpeg. Installs ffmpeg and fonts-dejavu-core
# first (scripts/install-deps.sh --clip-tools).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
VIDEOS="$ROOT/airConditioners/resources/videos"
IMAGES="$ROOT/airConditioners/resources/images"
FONT="/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SIZE="160x284"      # half the app's screen; the layer scales it up
CLIP_SECONDS=2
# The layer paints at most 6 frames a second: a clip made at that rate is decoded and handed
# over only for frames that are shown. The drift speeds are per frame, set for 25 frames a
# second and scaled to keep the same drift per second.
RATE=6
mkdir -p "$VIDEOS" "$IMAGES"
bash "$ROOT/scripts/install-deps.sh" --clip-tools

encode() {  # encode <output> <lavfi graph>
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$2" -t "$CLIP_SECONDS" -an \
    -c:v mjpeg -q:v 4 -pix_fmt yuvj420p "$1"
}

speed() {  # speed <per frame at 25 frames a second>
  awk -v s="$1" -v r="$RATE" 'BEGIN { printf "%.5f", s * 25 / r }'
}

# mode: two gradient colours and the drift speed of each clip
declare -A COLOURS=(
  [Cold]="0x1c5fd8 0x7fd3ff"
  [Hot]="0xd8461c 0xffc27f"
  [Dedamp]="0x178a78 0x9ff0d8"
  [Cloud]="0x5b6b8c 0xdfe7f5"
  [Air]="0x3a8f2f 0xc8f59a"
)
for mode in "${!COLOURS[@]}"; do
  read -r c0 c1 <<<"${COLOURS[$mode]}"
  encode "$VIDEOS/airMode_${mode}.mp4" "gradients=s=$SIZE:c0=$c0:c1=$c1:nb_colors=2:speed=$(speed 0.02):type=linear:seed=1:r=$RATE"
  encode "$VIDEOS/airMode_${mode}_1.mp4" "gradients=s=$SIZE:c0=$c1:c1=$c0:nb_colors=2:speed=$(speed 0.015):type=radial:seed=2:r=$RATE"
  encode "$VIDEOS/airMode_${mode}_2.mp4" "gradients=s=$SIZE:c0=$c0:c1=$c1:nb_colors=2:speed=$(speed 0.015):type=radial:seed=3:r=$RATE"
done

# Digits: 8 frames of the digit rising into place and brightening; the last frame stays.
for d in 0 1 2 3 4 5 6 7 8 9; do
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=black@0.0:s=40x60:r=8:d=1,format=rgba" \
    -vf "drawtext=fontfile=$FONT:text=$d:fontsize=52:fontcolor=white:alpha='min(1,0.25+n/7)':x=(w-tw)/2:y=(h-th)/2+14-2*n" \
    -frames:v 8 -loop -1 "$IMAGES/air_Num_${d}.gif"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=black@0.0:s=40x60,format=rgba" \
    -vf "drawtext=fontfile=$FONT:text=$d:fontsize=52:fontcolor=white:x=(w-tw)/2:y=(h-th)/2" \
    -frames:v 1 "$IMAGES/air_Nornum_${d}.png"
done
echo "made $(ls "$VIDEOS" | wc -l) clips and 10 digit animations"
