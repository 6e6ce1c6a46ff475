#!/usr/bin/env bash
# Draws VelvetDen's pictures (no fonts, no outside images):
#   icons/velvetden-N.png  the icon at 16, 32, 48, 64, 128 and 256 pixels, rendered with
#                          rsvg-convert from the one drawing, velvetden.svg; the 64-pixel one is
#                          also the windows' icon
#   splash.jpg     1024x768 start-up backdrop, ImageMagick (the app puts "Loading" on top and a
#                  progress bar near the bottom, so the top centre and bottom centre stay dark and
#                  plain)
#   about.jpg      800x573 white line drawing on black for the About box, ImageMagick; the
#                  credits lie over its top left corner and its lower right, which stay black
# The outputs are kept in the repository, so that building needs neither tool; the test
# `pictures` checks them against the drawing and the layouts.
# Usage: resources/make-pictures.sh [OUTPUT_DIR]   (default: the folder holding this script)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here}"
command -v convert >/dev/null || { echo "make-pictures: ImageMagick 'convert' not found (apt-get install imagemagick)" >&2; exit 1; }
command -v rsvg-convert >/dev/null || { echo "make-pictures: 'rsvg-convert' not found (apt-get install librsvg2-bin)" >&2; exit 1; }
mkdir -p "$out/icons"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------------------------------------
# Icon: a glossy green-and-black sphere lit from the top left, drawn once as SVG. Each size is
# rendered from the drawing itself, not scaled down from a larger PNG, so the small ones stay
# sharp.
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png "$here/velvetden.svg" \
    --output "$work/icon.png"
  # Without the creation time in it, an unchanged drawing gives unchanged files.
  convert "$work/icon.png" -strip -define png:color-type=6 "PNG32:$out/icons/velvetden-$size.png"
done

# ---------------------------------------------------------------------------------------------
# Splash: deep purple fading to black, velvet curtains drawn back on both sides, a few soft
# glowing circles in the side areas. The middle column stays dark for the text and the bar.
W=1024 H=768
convert -size ${W}x${H} -define gradient:center=512,330 -define gradient:radii=700,560 \
  radial-gradient:'#1c0a2b'-'#040106' "$work/base.png"

# Curtain mask: the side curtains are tied back a little below the middle, so each is widest at
# the rail, narrowest at the tie and fans out again towards the floor. The folds follow the
# width (they bunch up at the tie) and are a sum of two sines, so they are uneven; the cloth
# darkens towards its inner edge. Worked out at a quarter of the size and scaled up: every term
# is smooth, and -fx is slow on a full-size picture.
# (Names such as x and t mean something of their own inside -fx, hence xx and tt.)
convert -size 256x192 xc: -fx "
  xx = 4 * ((i < w/2) ? i : (w - 1 - i));
  tt = j / h;
  edge = (tt < 0.6) ? 150 + 170 * pow((0.6 - tt) / 0.6, 1.6) : 150 + 90 * pow((tt - 0.6) / 0.4, 1.3);
  uu = xx / edge;
  dd = (edge - xx) / 30;
  mm = (dd > 1) ? 1 : ((dd < 0) ? 0 : dd * dd * (3 - 2 * dd));
  ff = 0.5 + 0.3 * sin(uu * 6.2832 * 5.5 + 0.8) + 0.2 * sin(uu * 6.2832 * 13 + 2.1);
  shade = 1 - 0.55 * pow(uu > 1 ? 1 : uu, 2);
  mm * (0.18 + 0.82 * ff) * shade * (0.8 - 0.3 * tt)" \
  -filter Mitchell -resize ${W}x${H}! -blur 0x1.2 "$work/curtain-mask.png"
convert -size ${W}x${H} xc:'#6a1a7e' "$work/curtain-mask.png" -alpha off -compose CopyOpacity -composite \
  "$work/curtain.png"
# A darker shadow just inside each curtain edge so the curtains read as cloth hanging in front.
convert "$work/curtain-mask.png" -threshold 3% -morphology Dilate Disk:14 -blur 0x18 \
  -evaluate Multiply 0.65 "$work/shadow-mask.png"

# Soft glowing circles (bokeh), kept off the top centre and bottom centre.
convert -size ${W}x${H} xc:black \
  -fill '#b34dff' -draw 'circle 330,250 330,205' \
  -fill '#ff4fc1' -draw 'circle 700,470 700,440' \
  -fill '#8f5bff' -draw 'circle 640,230 640,210' \
  -fill '#d95bff' -draw 'circle 360,520 360,498' \
  -fill '#6d3cff' -draw 'circle 760,330 760,318' \
  -fill '#ff7ad9' -draw 'circle 270,400 270,390' \
  -blur 0x22 -evaluate Multiply 0.55 "$work/glow.png"
convert -size ${W}x${H} xc:black \
  -fill '#f0a8ff' -draw 'circle 330,250 330,240' \
  -fill '#ffc2ec' -draw 'circle 700,470 700,464' \
  -blur 0x9 -evaluate Multiply 0.35 "$work/glow-core.png"

convert "$work/base.png" \
  "$work/glow.png" -compose Screen -composite \
  "$work/glow-core.png" -compose Screen -composite \
  \( -size ${W}x${H} xc:black "$work/shadow-mask.png" -alpha off -compose CopyOpacity -composite \) \
  -compose Over -composite \
  "$work/curtain.png" -compose Over -composite \
  \( -size ${W}x${H} xc:black \
     -fill white -draw 'rectangle 362,0 662,150' -draw 'rectangle 312,600 712,768' -blur 0x45 \
     -evaluate Multiply 0.6 -negate \) -compose Multiply -composite \
  -seed 7 -attenuate 0.35 +noise Gaussian \
  -sampling-factor 4:2:0 -strip -interlace Plane -quality 82 "$out/splash.jpg"

# ---------------------------------------------------------------------------------------------
# About: a cosy den in white strokes on black: a sofa, a floor lamp, a rug, and two speech
# bubbles above the sofa. The scene is drawn at full size, then shrunk to 85 % and set up and to
# the left, so that the credits over the picture (top left: the title, lower right: "Written By
# ..." and the year, from y = 512 down) lie on plain black.
convert -size 800x573 xc:black -stroke white -fill none -strokewidth 5 \
  -draw 'stroke-linejoin round' -draw 'stroke-linecap round' \
  -draw 'roundrectangle 250,282 550,382 30,30' \
  -draw 'line 400,296 400,376' \
  -fill black \
  -draw 'roundrectangle 198,330 268,462 30,30' \
  -draw 'roundrectangle 532,330 602,462 30,30' \
  -draw 'roundrectangle 262,378 402,432 14,14' \
  -draw 'roundrectangle 398,378 538,432 14,14' \
  -fill none \
  -draw 'line 268,446 532,446' \
  -draw 'line 222,462 216,492' -draw 'line 578,462 584,492' \
  -strokewidth 3 \
  -draw 'line 90,498 710,498' \
  -draw 'ellipse 400,528 210,20 0,360' \
  -draw 'ellipse 400,528 170,12 0,360' \
  -strokewidth 5 \
  -draw 'ellipse 112,492 32,7 0,360' \
  -draw 'line 112,486 112,222' \
  -draw 'polygon 78,222 146,222 130,160 94,160' \
  -strokewidth 3 \
  -draw 'line 103,232 103,256' \
  -draw 'circle 103,262 103,257' \
  -strokewidth 2 \
  -draw 'line 60,232 40,248' -draw 'line 164,232 184,248' -draw 'line 112,238 112,236' \
  -strokewidth 5 -fill black \
  -draw 'polygon 438,204 402,262 478,214' \
  -draw 'roundrectangle 392,78 668,214 48,48' \
  -stroke none -draw 'polygon 444,208 412,254 470,209' \
  -stroke white -fill white \
  -draw 'circle 480,146 480,135' -draw 'circle 530,146 530,135' -draw 'circle 580,146 580,135' \
  -fill black \
  -draw 'polygon 318,188 336,232 348,182' \
  -draw 'roundrectangle 192,92 372,188 38,38' \
  -stroke none -draw 'polygon 322,184 336,222 343,183' \
  -stroke white -fill none -strokewidth 4 \
  -draw 'line 226,124 338,124' -draw 'line 226,156 306,156' \
  -strokewidth 3 \
  -draw 'path "M 692,58 C 706,40 734,40 734,62 C 734,82 704,96 692,110 C 680,96 650,82 650,62 C 650,40 678,40 692,58 Z"' \
  "$work/den.png"
convert -size 800x573 xc:black \( "$work/den.png" -filter Lanczos -resize 85% \) \
  -geometry +46+6 -compose Over -composite \
  -type TrueColor -sampling-factor 4:2:0 -strip -quality 88 "$out/about.jpg"

echo "make-pictures: wrote $out/icons/velvetden-*.png $out/splash.jpg $out/about.jpg"
