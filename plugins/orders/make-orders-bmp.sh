#!/usr/bin/env bash
# Draws Orders.bmp: the strip of 16x16 pictures of the orders windows' trees, magenta
# (255,0,255) being the transparent colour. Plain geometric drawings made for this project;
# run this script after changing one and commit the result. Templates.xml's ImageIndex counts
# the pictures from 0; 45 is the order itself.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

n=0
icon() {
    convert -size 16x16 xc:'#FF00FF' +antialias "$@" "$work/$(printf %02d $n).png"
    n=$((n + 1))
}
sheet() { # sheet <colour of the mark>: a page with a coloured corner mark
    icon -fill white -stroke '#404040' -draw 'rectangle 2,1 13,14' \
         -stroke '#8080A0' -draw 'line 4,5 11,5' -draw 'line 4,8 11,8' -draw 'line 4,11 9,11' \
         -fill "$1" -stroke none -draw 'rectangle 9,9 14,14'
}

# 0-39: sections, one colour a kind of order
colours=('#2060C0' '#20A040' '#C03030' '#E08020' '#8040C0' '#20A0A0' '#A0A020' '#C040A0'
         '#606060' '#4080FF')
for i in $(seq 0 39); do
    sheet "${colours[$((i % 10))]}"
done
# 40: group of templates (folder)
icon -fill '#F0C050' -stroke '#806000' -draw 'polygon 1,4 6,4 7,6 14,6 14,13 1,13'
# 41: head of the order
icon -fill white -stroke '#404040' -draw 'rectangle 2,1 13,14' -fill '#2060C0' -stroke none -draw 'rectangle 3,2 12,5'
# 42: grounds
icon -fill white -stroke '#404040' -draw 'rectangle 2,1 13,14' -fill '#808080' -stroke none -draw 'rectangle 3,10 12,13'
# 43: signature
icon -fill white -stroke '#404040' -draw 'rectangle 2,1 13,14' \
     -fill none -stroke '#2040A0' -draw 'bezier 3,12 6,6 8,14 12,8'
# 44: students
icon -fill '#E0B080' -stroke '#604020' -draw 'circle 5,4 5,2' -draw 'circle 11,4 11,2' \
     -fill '#3060C0' -stroke '#203060' -draw 'rectangle 2,8 8,15' -draw 'rectangle 8,8 14,15'
# 45: the order
icon -fill '#FFFFF0' -stroke '#303030' -draw 'rectangle 2,0 13,15' \
     -stroke '#303030' -draw 'line 4,3 11,3' -draw 'line 4,6 11,6' -draw 'line 4,9 11,9' \
     -fill '#C02020' -stroke '#801010' -draw 'circle 10,12 10,10'
# 46: confirmed order
icon -fill '#FFFFF0' -stroke '#303030' -draw 'rectangle 2,0 13,15' \
     -fill none -stroke '#20A020' -strokewidth 2 -draw 'polyline 4,8 7,11 12,4'
# 47: year
icon -fill white -stroke '#404040' -draw 'rectangle 1,2 14,14' -fill '#C03030' -draw 'rectangle 1,2 14,5'

convert "$work"/*.png +append -type truecolor BMP3:Orders.bmp
