#!/bin/bash
# Draws the dialogs' pictures with ImageMagick: the padlock of the two password dialogs
# (50 x 50), the button glyphs (36 x 18: the normal image, then its disabled twin), and the
# name-clash dialog's picture (51 x 64, JPEG). The results are committed; run this again only
# to change them. Glyph backgrounds are the bottom-left pixel's colour, drawn transparent.
set -euo pipefail
cd "$(dirname "$0")"
key='#FF00FF'

# Padlock on a pale blue tile.
convert -size 50x50 gradient:'#E8F0FF-#9DB8E0' \
  -fill none -stroke '#5A5A64' -strokewidth 5 -draw 'roundrectangle 15,6 35,30 9,9' \
  -fill '#E0B030' -stroke '#8A6410' -strokewidth 1 -draw 'roundrectangle 9,21 41,45 3,3' \
  -fill '#F6D878' -stroke none -draw 'rectangle 11,23 39,26' \
  -fill '#3A2A08' -draw 'circle 25,31 25,34' -draw 'polygon 23,33 27,33 28,41 22,41' \
  +dither -colors 255 -type Palette -compress none BMP3:PasswordImage.bmp

# One 18 x 18 symbol drawn by the given primitives, then the pair normal | disabled.
glyph() {
  local out="$1"; shift
  convert -size 18x18 xc:"$key" +antialias "$@" -type TrueColor normal.png
  # Disabled: the symbol's shape in grey with a white relief one pixel below-right.
  convert normal.png -fill '#808080' -fuzz 1% +opaque "$key" shape.png
  convert normal.png -fill white -fuzz 1% +opaque "$key" -page +1+1 -background "$key" -flatten relief.png
  convert relief.png \( shape.png -transparent "$key" \) -composite disabled.png
  convert normal.png disabled.png +append +dither -colors 255 -type Palette -compress none "BMP3:$out"
  rm -f normal.png shape.png relief.png disabled.png
}
glyph PassGlyphOk.bmp -stroke '#008000' -strokewidth 3 -fill none -draw 'polyline 3,9 7,13 15,4'
glyph PassGlyphSkip.bmp -stroke none -fill '#1A50B0' -draw 'polygon 3,4 10,9 3,14' \
  -draw 'polygon 9,4 16,9 9,14'
glyph PassGlyphCancel.bmp -stroke '#C00000' -strokewidth 3 -draw 'line 4,4 14,14' -draw 'line 14,4 4,14'

# Two sheets of paper, one over the other, and a question mark drawn as strokes.
convert -size 51x64 xc:'#FFFFFF' \
  -fill '#D8DCE4' -stroke '#7A8090' -draw 'polygon 4,4 30,4 38,12 38,50 4,50' \
  -fill '#FFFFFF' -stroke '#4A5060' -draw 'polygon 13,13 39,13 47,21 47,60 13,60' \
  -fill '#C8CCD4' -draw 'polygon 39,13 39,21 47,21' \
  -fill none -stroke '#C08000' -strokewidth 3 \
  -draw 'line 23,30 23,28' -draw 'line 23,28 25,26' -draw 'line 25,26 26,24' -draw 'line 26,24 29,23' \
  -draw 'line 29,23 31,23' -draw 'line 31,23 34,24' -draw 'line 34,24 35,26' -draw 'line 35,26 37,28' \
  -draw 'line 37,28 37,30' -draw 'line 37,30 37,32' -draw 'line 37,32 35,34' -draw 'line 35,34 34,36' \
  -draw 'line 34,36 30,41' -draw 'line 30,41 30,45' \
  -fill '#C08000' -stroke none -draw 'circle 30,51 30,53' \
  -quality 92 -sampling-factor 1x1 ChooseImage.jpg
