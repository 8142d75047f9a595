#!/bin/bash
# Draws the pictures stored with the forms (run by hand; the results are committed).
# Needs ImageMagick's convert. Every bitmap is written as an uncompressed BMP version 3 with a
# palette of its own exact colours (4 or 8 bits a pixel: a third of the 24-bit size, which the
# runtime carries in every package; the loader gives the same pixels either way); the banner,
# the largest picture, is kept as a JPEG (full colour resolution, so the text stays sharp).
set -euo pipefail
cd "$(dirname "$0")"
font="DejaVu-Sans"
bold="DejaVu-Sans-Bold"

# Banner of the main window: logo, what made the file, an invitation to get a copy.
convert -size 574x42 gradient:'#FFFFFF-#DCE6F4' \
  -fill '#1F4E8C' -draw "roundrectangle 6,5 38,37 6,6" \
  -fill '#F2B705' -draw "polygon 22,10 31,21 22,32 13,21" \
  -fill white -font "$bold" -pointsize 15 -draw "text 16,27 'T'" \
  -fill '#1F4E8C' -font "$bold" -pointsize 14 -draw "text 48,18 'This file was branded with Trovesmith'" \
  -fill '#404040' -font "$font" -pointsize 11 -draw "text 48,34 'Build your own branded packages - click here to get your copy of Trovesmith!'" \
  -fill none -stroke '#9DB3D3' -draw "rectangle 0,0 573,41" \
  -type TrueColor -sampling-factor 1x1 -quality 95 -strip JPG:Banner.jpg

# Glyphs of the stock buttons: 18x18 normal image, then 18x18 disabled image; the
# bottom-left pixel (magenta) is the transparent colour.
glyph() {  # name, colour, draw commands
  convert -size 18x18 xc:magenta -stroke "$2" -strokewidth 2.5 -fill none -draw "$3" +antialias n.png
  convert -size 18x18 xc:magenta -stroke '#A0A0A0' -strokewidth 2.5 -fill none -draw "$3" +antialias d.png
  convert n.png d.png +append +dither -colors 255 -type Palette -compress none BMP3:"$1"
  rm -f n.png d.png
}
glyph GlyphOk.bmp '#008000' "polyline 3,9 7,14 15,4"
glyph GlyphCancel.bmp '#C00000' "line 4,4 14,14 line 14,4 4,14"
glyph GlyphHelp.bmp '#000080' "arc 5,2 13,10 180,45 line 11,9 9,12 line 9,14 9,16"

# The program's own icon.
convert -size 32x32 xc:none -fill '#1F4E8C' -draw "roundrectangle 1,1 30,30 6,6" \
  -fill '#F2B705' -draw "polygon 16,4 27,16 16,28 5,16" \
  -fill white -font "$bold" -pointsize 16 -draw "text 10,22 'T'" \
  \( +clone -resize 16x16 \) ../../app/Trovesmith.ico
