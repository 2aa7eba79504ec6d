#!/usr/bin/env bash
# Draws the application icon set from scratch with ImageMagick: a teal tile
# with a white key. The images are committed; rerun only to change the design.
# Needs: imagemagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Master drawing at 1024 px.
convert -size 1024x1024 xc:none \
  -fill '#0f5e63' -draw 'roundrectangle 64,64 960,960 180,180' \
  -fill '#17858a' -draw 'roundrectangle 64,64 960,600 180,180' \
  -fill '#0f5e63' -draw 'rectangle 64,420 960,600' \
  -fill white -draw 'circle 360,512 360,332' \
  -fill '#0f5e63' -draw 'circle 360,512 360,432' \
  -fill white -draw 'rectangle 500,472 860,552' \
  -fill white -draw 'rectangle 760,552 820,660' \
  -fill white -draw 'rectangle 660,552 720,630' \
  "$tmp/master.png"

size() { convert "$tmp/master.png" -filter Lanczos -resize "$1x$1" -strip "PNG32:$2"; }
size 32 32x32.png
size 128 128x128.png
size 256 128x128@2x.png
