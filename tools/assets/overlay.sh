#!/usr/bin/env bash
# Draws the overlay images with ImageMagick and Debian's DejaVu fonts: Data/UI/ui_*.png
# Usage: bash overlay.sh OUT_DIR
# Transparent backgrounds; each image has the aspect ratio of its sprite and about the size it is
# drawn at in the 640 x 480 window (the overlay is drawn without mipmaps): title 512 x 256 (2:1),
# menu entries and messages 256 x 64 (4:1), selection marker 64 x 64, crosshair 32 x 32; the play
# view's icons 64 x 64, the health bar 256 x 32, the glyph sheet 16 x 3 cells of 32 x 48.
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

# Crosshair: a ring with four ticks and a centre dot, near-white inside a black edge, so it reads on
# dark stone and on bright fire alike.
convert -size 32x32 xc:none -fill none \
  -stroke '#000000' -strokewidth 4 -draw "circle 16,16 16,8" \
  -draw "line 16,1 16,7" -draw "line 16,25 16,31" -draw "line 1,16 7,16" -draw "line 25,16 31,16" \
  -stroke '#fff4d8' -strokewidth 2 -draw "circle 16,16 16,8" \
  -draw "line 16,2 16,6" -draw "line 16,26 16,30" -draw "line 2,16 6,16" -draw "line 26,16 30,16" \
  -stroke '#000000' -strokewidth 1 -fill '#ffffff' -draw "circle 16,16 16,14" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_crosshair.png"

# Glyph sheet for every text the game writes (figures, prompts, the pause and loading lines): one
# white glyph with a black edge per 32 x 48 cell, 16 cells a row, in the order of the string below,
# which the game's text layout repeats (Sprites.cpp, GlyphOrder).
mono=/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
glyphs=' 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.-/!%+()?,'
cells=$(mktemp -d)
for i in $(seq 0 $((${#glyphs} - 1))); do
  c=${glyphs:$i:1}
  [ "$c" = "%" ] && c='%%'
  convert -size 32x48 xc:none -font "$mono" -pointsize 38 -gravity center \
    -fill white -stroke black -strokewidth 4 -annotate +0+0 "$c" -stroke none -annotate +0+0 "$c" \
    "PNG32:$cells/$(printf %02d "$i").png"
done
for row in 0 1 2; do
  convert $(for col in $(seq 0 15); do printf '%s/%02d.png ' "$cells" $((row * 16 + col)); done) +append \
    "PNG32:$cells/row$row.png"
done
convert "$cells/row0.png" "$cells/row1.png" "$cells/row2.png" -append +repage \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_font.png"
rm -rf "$cells"

# Health: a red heart with a dark edge and a highlight.
convert -size 64x64 xc:none \
  -fill '#d81414' -stroke '#2a0000' -strokewidth 3 \
  -draw "path 'M 32,56 L 8,30 A 13,13 0 0,1 32,14 A 13,13 0 0,1 56,30 Z'" \
  -stroke none -fill '#ff8a7a' -draw "ellipse 21,25 5,3 0,360" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_health.png"

# Demons left: a horned head with glowing eyes.
convert -size 64x64 xc:none -stroke '#1a0000' -strokewidth 3 \
  -fill '#e8c080' -draw "polygon 14,30 6,4 24,22" -draw "polygon 50,30 58,4 40,22" \
  -fill '#a01808' -draw "path 'M 12,30 Q 12,16 32,16 Q 52,16 52,30 L 46,50 Q 32,62 18,50 Z'" \
  -stroke none -fill '#ffd000' -draw "polygon 19,32 29,35 21,39" -draw "polygon 45,32 35,35 43,39" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_demon.png"

# Health bar: a red-to-amber fill, light above and dark below; the game shows its left part.
convert -size 256x32 gradient:'#ff6a3a'-'#7a0000' \
  \( -size 256x32 xc:black -fill white -draw "roundrectangle 1,3 254,28 6,6" \) -alpha off \
  -compose CopyOpacity -composite -compose Over \
  -fill none -stroke '#200000' -strokewidth 2 -draw "roundrectangle 1,3 254,28 6,6" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_bar.png"

# Panel: translucent black with rounded corners, behind the bar and the end screens' lines.
convert -size 64x64 xc:none -fill 'rgba(0,0,0,0.62)' -draw "roundrectangle 1,1 62,62 10,10" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_panel.png"

# Hurt flash: the view's edges burn red, the middle is only tinted.
convert -size 256x192 radial-gradient:'rgba(255,20,0,0.22)'-'rgba(190,0,0,0.92)' \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_hurt.png"

# Hit marker: four short diagonal strokes around the crosshair, white on a dark red edge.
convert -size 64x64 xc:none -fill none \
  -stroke '#400000' -strokewidth 7 -draw "line 10,10 24,24" -draw "line 54,10 40,24" \
  -draw "line 10,54 24,40" -draw "line 54,54 40,40" \
  -stroke '#ffffff' -strokewidth 3 -draw "line 11,11 23,23" -draw "line 53,11 41,23" \
  -draw "line 11,53 23,41" -draw "line 53,53 41,41" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_hitmark.png"

# Damage arc: a glowing red crescent bowed outwards, drawn at the view's edge towards where a hit
# came from (turned there by the game; this is the arc for a hit from straight ahead).
convert -size 256x64 xc:none -fill none \
  \( -size 256x64 xc:none -fill none -stroke 'rgba(255,30,0,0.9)' -strokewidth 24 \
     -draw "arc 16,14 240,250 235,305" -blur 0x6 \) -composite \
  -stroke 'rgba(255,90,30,1)' -strokewidth 10 -draw "arc 16,14 240,250 238,302" \
  -stroke 'rgba(255,220,150,1)' -strokewidth 4 -draw "arc 16,14 240,250 241,299" \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_damage.png"

# Muzzle flash: a hot white core in an orange star of flame, on a transparent square.
convert -size 128x128 xc:none \
  \( -size 128x128 radial-gradient:'rgba(255,170,40,0.95)'-'rgba(255,60,0,0)' \) -composite \
  -fill 'rgba(255,210,120,0.9)' -stroke none \
  -draw "polygon 64,4 72,52 124,64 72,76 64,124 56,76 4,64 56,52" \
  -draw "polygon 26,26 68,58 102,26 70,64 102,102 60,70 26,102 58,64" -blur 0x2 \
  -fill 'rgba(255,255,235,1)' -draw "circle 64,64 64,48" -blur 0x1.5 \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_flash.png"

# Shot mark: a scorched ring where a shot lands, faded out by the game.
convert -size 64x64 xc:none \
  \( -size 64x64 radial-gradient:'rgba(20,10,5,0.95)'-'rgba(20,10,5,0)' \) -composite \
  -fill 'rgba(255,140,40,0.9)' -stroke none -draw "circle 32,32 32,27" -blur 0x1 \
  -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$out/ui_shotmark.png"

ls -1 "$out"/ui_*.png
