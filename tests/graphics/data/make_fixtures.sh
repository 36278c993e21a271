#!/bin/sh
# Regenerates the image fixtures with ImageMagick 6 (convert). The pixel
# patterns come from gen_sources.py; the tests compute the same patterns.
set -e
cd "$(dirname "$0")"
C=${CONVERT:-/usr/bin/convert}
T=$(mktemp -d)
python3 gen_sources.py "$T"

# PNG: every colour type and depth the loader takes.
$C "$T/rgb.ppm" PNG8:png_palette.png
$C "$T/rgba.pam" PNG8:png_palette_trns.png
for d in 1 2 4 8 16; do
  $C "$T/grey.pgm" -define png:color-type=0 -define png:bit-depth=$d png_grey$d.png
done
$C "$T/rgba.pam" -colorspace Gray -define png:color-type=4 -define png:bit-depth=8 png_grey_alpha.png
$C "$T/rgb.ppm" -define png:color-type=2 PNG24:png_rgb.png
$C "$T/rgb.ppm" PNG48:png_rgb16.png
$C "$T/rgba.pam" PNG32:png_rgba.png
$C "$T/rgba.pam" PNG64:png_rgba16.png
$C "$T/rgba.pam" -interlace PNG PNG32:png_rgba_interlaced.png

# JPEG: baseline, progressive, grey; two flat halves survive compression.
$C "$T/halves.ppm" -quality 95 jpg_baseline.jpg
$C "$T/halves.ppm" -quality 95 -interlace Plane jpg_progressive.jpg
$C "$T/halves.ppm" -colorspace Gray -quality 95 jpg_grey.jpg
$C "$T/grey.pgm" -quality 95 jpg_small_grey.jpg

# PSD: 3 and 4 channels, raw and run-length; layers with blend keys.
$C "$T/rgb.ppm" -compress None psd_rgb_raw.psd
$C "$T/rgb.ppm" -compress RLE psd_rgb_rle.psd
$C "$T/rgba.pam" -compress None psd_rgba_raw.psd
$C "$T/rgba.pam" -compress RLE psd_rgba_rle.psd
$C "$T/rgb.ppm" \( "$T/rgba.pam" -set compose Multiply \) \( "$T/rgba.pam" -set compose Screen -repage +1+1 \) \
   \( "$T/rgba.pam" -set compose Over -repage +2+0 \) -compress RLE psd_layers.psd

# Search order: the same name in several formats.
cp png_rgb.png order_both.png
cp jpg_baseline.jpg order_both.jpg
cp jpg_baseline.jpg order_jpg_only.jpg
cp png_rgba.png mixed_case.Png
cp jpg_baseline.jpg jpeg_named.png
rm -rf "$T"
