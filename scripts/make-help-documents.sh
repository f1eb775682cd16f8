#!/usr/bin/env bash
# Makes the cloud stand-in's two help documents, peers/cloud/public/air/help_cn.pdf and
# help_en.pdf, from the texts in make-help-documents.cpp (drawn with Qt's PDF writer, fonts
# embedded). The results are committed, so a build never needs this script.
# Needs: qt6-base-dev, fonts-dejavu-core, fonts-noto-cjk.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$ROOT/peers/cloud/public/air"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

g++ -std=c++20 -O1 -fPIC "$ROOT/scripts/make-help-documents.cpp" -o "$WORK/make-help-documents" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$WORK/make-help-documents" "$OUT"
ls -l "$OUT"
