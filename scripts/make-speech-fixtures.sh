#!/usr/bin/env bash
# Makes the assistant's audio fixtures in the folder given (at build time, never committed):
# spoken Mandarin requests by espeak-ng and tones by sox, as 16 kHz stereo 16-bit WAVE files,
# and an MP3 speech file by lame for the speech-download stand-in.
set -euo pipefail
out=$1
mkdir -p "$out"
speak() {  # speak NAME TEXT: a spoken request, at the recorder's format
  espeak-ng -v cmn -w "$out/$1.raw.wav" "$2"
  sox -q "$out/$1.raw.wav" -r 16000 -c 2 -b 16 -e signed-integer "$out/$1.wav"
  rm -f "$out/$1.raw.wav"
}
speak open_cool "开机制冷"
speak status "空调状态"
speak hello "你好"
# Tones of lengths that are, and are not, whole 0.5-second buffers.
sox -q -n -r 16000 -c 2 -b 16 -e signed-integer "$out/tone_0_25s.wav" synth 0.25 sine 440
sox -q -n -r 16000 -c 2 -b 16 -e signed-integer "$out/tone_1s.wav" synth 1.0 sine 660
sox -q -n -r 16000 -c 2 -b 16 -e signed-integer "$out/tone_2_3s.wav" synth 2.3 sine 880 vol 0.5
sox -q -n -r 16000 -c 2 -b 16 -e signed-integer "$out/tone_5s.wav" synth 5.0 sine 330
# An MP3 of spoken text for the speech stand-in's downloads.
espeak-ng -v cmn -w "$out/answer.raw.wav" "设置成功"
lame --quiet -m m -b 32 "$out/answer.raw.wav" "$out/answer.mp3"
rm -f "$out/answer.raw.wav"
