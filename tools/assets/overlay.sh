#!/usr/bin/env bash
# Draws the seven overlay images with ImageMagick and Debian's DejaVu fonts: Data/UI/ui_*.png
# Usage: bash overlay.sh OUT_DIR
# Transparent backgrounds; each image has the aspect ratio of its sprite and about the size it is
# drawn at in the 640 x 480 window (the overlay is drawn without mipmaps): title 512 x 256 (2:1),
# menu entries and messages 256 x 64 (4:1), selection marker 64 x 64, crosshair 32 x 32.
set -euo pipefail
out=${1:?output directory}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
[ -f "$font" ] || { echo "missing $font (Debian package fonts-dejavu-core)" >&2; exit 1; }

# Text with a fiery gradient, a dark outline and a soft red glow, centred on a transparent canvas.
label() { # file width height pointsize text top-colour bottom-colour glow-colour
  local file=$1 w=$2 h=$3 size=$4 text=$5 top=$6 bottom=$7 glow=$8
  local spread=$((size / 12 + 1)) blur=$((size / 10 + 1)) edge=$((size / 40 + 1))
  convert -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
    \( -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
       -fill "$glow" -stroke "$glow" -strokewidth "$spread" -annotate +0+0 "$text" -blur "0x$blur" \) -composite \
    \( -size "${w}x${h}" gradient:"$top"-"$bottom" \
       \( -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
          -fill white -annotate +0+0 "$text" \) -compose CopyOpacity -composite \) -compose Over -composite \
    \( -size "${w}x${h}" xc:none -font "$font" -pointsize "$size" -gravity center \
       -fill none -stroke '#1a0000' -strokewidth "$edge" -annotate +0+0 "$text" \) -composite \
    -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/$file"
}

label ui_newgame.png 256 64 32 "NEW GAME" '#ffe08a' '#d42a00' '#ff3000'
label ui_exit.png    256 64 32 "EXIT"     '#ffe08a' '#d42a00' '#ff3000'
label ui_win.png     256 64 36 "YOU WIN"  '#fff6c0' '#e8a000' '#ff8000'
label ui_lose.png    256 64 36 "YOU LOSE" '#ff9a7a' '#6a0000' '#c00000'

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
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_game.png"

# Selection marker: a glowing arrowhead pointing right, at the entry.
convert -size 64x64 xc:none \
  \( -size 64x64 xc:none -fill '#ff3000' -draw "polygon 12,11 56,32 12,53 23,32" -blur 0x4 \) -composite \
  -fill '#ffb020' -stroke '#3a0000' -strokewidth 2 -draw "polygon 12,11 56,32 12,53 23,32" \
  -fill '#fff2b0' -stroke none -draw "polygon 20,22 46,32 20,42 27,32" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_redevaz.png"

# Crosshair: a thin ring with four ticks and a centre dot, light with a dark edge for any background.
convert -size 32x32 xc:none -fill none \
  -stroke '#200000' -strokewidth 3 -draw "circle 16,16 16,7" \
  -draw "line 16,1 16,6" -draw "line 16,26 16,31" -draw "line 1,16 6,16" -draw "line 26,16 31,16" \
  -stroke '#ffd27a' -strokewidth 1 -draw "circle 16,16 16,7" \
  -draw "line 16,1 16,6" -draw "line 16,26 16,31" -draw "line 1,16 6,16" -draw "line 26,16 31,16" \
  -stroke none -fill '#ff5020' -draw "circle 16,16 16,14.5" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_crosshair.png"

ls -1 "$out"/ui_*.png
