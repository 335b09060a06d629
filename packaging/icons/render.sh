#!/usr/bin/env bash
# Renders the hicolor PNG sizes of the icons from their SVG sources (needs librsvg2-bin). The
# PNGs are kept in the repository so a build needs no SVG renderer; run this after editing an SVG.
set -euo pipefail
cd "$(dirname "$0")"
for icon in velmor velmconf; do
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "${size}x${size}"
        rsvg-convert -w "$size" -h "$size" "$icon.svg" -o "${size}x${size}/$icon.png"
    done
done
