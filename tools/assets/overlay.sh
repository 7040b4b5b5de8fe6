#!/usr/bin/env bash
# Draws the seven overlay images with ImageMagick and Debian's DejaVu fonts: Data/UI/ui_*.png
# Usage: bash overlay.sh OUT_DIR
# Transparent backgrounds; each image has the aspect ratio of its sprite on a 4:3 screen:
# title 2:1, menu entries and messages 4:1, selection marker and crosshair square.
set -euo pipefail
out=${1:?output directory}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
[ -f "$font" ] || { echo "missing $font (Debian package fonts-dejavu-core)" >&2; exit 1; }

# Text with a fiery gradient, a dark outline and a soft red glow, centred on a transparent canvas.
label() { # file width height pointsize text top-colour bottom-colour glow-colour
  local file=$1 w=$2 h=$3 size=$4 text=$5 top=$6 bottom=$7 glow=$8
  convert -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
    \( -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
       -fill "$glow" -stroke "$glow" -strokewidth 6 -annotate +0+0 "$text" -blur 0x7 \) -composite \
    \( -size "${w}x${h}" gradient:"$top"-"$bottom" \
       \( -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
          -fill white -annotate +0+0 "$text" \) -compose CopyOpacity -composite \) -compose Over -composite \
    \( -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
       -fill none -stroke '#1a0000' -strokewidth 2 -annotate +0+0 "$text" \) -composite \
    -define png:color-type=6 "PNG32:$out/$file"
}

label ui_newgame.png 512 128 64 "NEW GAME" '#ffe08a' '#d42a00' '#ff3000'
label ui_exit.png    512 128 64 "EXIT"     '#ffe08a' '#d42a00' '#ff3000'
label ui_win.png     512 128 70 "YOU WIN"  '#fff6c0' '#e8a000' '#ff8000'
label ui_lose.png    512 128 70 "YOU LOSE" '#ff9a7a' '#6a0000' '#c00000'

# Title: two lines, the game's name over a thin rule.
convert -size 512x256 xc:none -font "$font" -gravity center \
  \( -size 512x256 xc:none -font "$font" -gravity center -fill '#ff2a00' -stroke '#ff2a00' -strokewidth 8 \
     -pointsize 76 -annotate +0-30 "INFERNAL" -pointsize 60 -annotate +0+62 "ARENA" -blur 0x9 \) -composite \
  \( -size 512x256 gradient:'#fff0a0'-'#b01000' \
     \( -size 512x256 xc:none -font "$font" -gravity center -fill white \
        -pointsize 76 -annotate +0-30 "INFERNAL" -pointsize 60 -annotate +0+62 "ARENA" \
        -draw "rectangle 96,150 416,154" \) -compose CopyOpacity -composite \) -compose Over -composite \
  \( -size 512x256 xc:none -font "$font" -gravity center -fill none -stroke '#1a0000' -strokewidth 2 \
     -pointsize 76 -annotate +0-30 "INFERNAL" -pointsize 60 -annotate +0+62 "ARENA" \) -composite \
  -define png:color-type=6 "PNG32:$out/ui_game.png"

# Selection marker: a glowing horned arrowhead pointing right, at the entry.
convert -size 128x128 xc:none \
  \( -size 128x128 xc:none -fill '#ff3000' -draw "polygon 24,22 112,64 24,106 46,64" -blur 0x8 \) -composite \
  -fill '#ffb020' -stroke '#3a0000' -strokewidth 3 -draw "polygon 24,22 112,64 24,106 46,64" \
  -fill '#fff2b0' -stroke none -draw "polygon 40,44 92,64 40,84 54,64" \
  -define png:color-type=6 "PNG32:$out/ui_redevaz.png"

# Crosshair: a thin ring with four ticks and a centre dot, light with a dark edge for any background.
convert -size 64x64 xc:none -fill none \
  -stroke '#200000' -strokewidth 5 -draw "circle 32,32 32,14" \
  -draw "line 32,2 32,12" -draw "line 32,52 32,62" -draw "line 2,32 12,32" -draw "line 52,32 62,32" \
  -stroke '#ffd27a' -strokewidth 2 -draw "circle 32,32 32,14" \
  -draw "line 32,3 32,12" -draw "line 32,52 32,61" -draw "line 3,32 12,32" -draw "line 52,32 61,32" \
  -stroke '#200000' -strokewidth 1 -fill '#ff5020' -draw "circle 32,32 32,29" \
  -define png:color-type=6 "PNG32:$out/ui_crosshair.png"

ls -1 "$out"/ui_*.png
