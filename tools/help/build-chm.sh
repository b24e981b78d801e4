#!/bin/sh
# Compiles the help pages into the help file:  build-chm.sh <pages folder> <staging folder> <output .chm>
# The customer-feedback topic's source keeps an ASCII name and is stored under the byte name 69 A7 61 ".htm",
# which the help file keeps as it is.
set -eu
pages=$1
staging=$2
output=$3
rm -rf "$staging"
mkdir -p "$staging"
cp "$pages"/*.htm "$pages"/*.css "$staging"/
mv "$staging/feedback.htm" "$staging/$(printf 'i\247a.htm')"
{
  printf '[OPTIONS]\r\n'
  printf 'Compatibility=1.1 or later\r\n'
  printf 'Compiled file=Quillmate.chm\r\n'
  printf 'Default topic=oueiuoeueoe.htm\r\n'
  printf 'Display compile progress=No\r\n'
  printf 'Language=0x804 Chinese (PRC)\r\n'
  printf 'Title=Quillmate\r\n'
  printf '\r\n[FILES]\r\n'
  for f in "$staging"/*.htm "$staging"/*.css; do
    printf '%s\r\n' "$(basename "$f")"
  done
} > "$staging/Quillmate.hhp"
(cd "$staging" && chmcmd --no-html-scan Quillmate.hhp >/dev/null)
cp "$staging/Quillmate.chm" "$output"
