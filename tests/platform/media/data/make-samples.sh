#!/bin/sh
# Makes the background-music samples of the player's tests: one second of a quiet 440 Hz tone in each format the
# compose window offers (Debian's ffmpeg; the MIDI file is written byte by byte). Run in this folder.
set -e
tone="-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -af volume=0.1 -map_metadata -1 -fflags +bitexact"
ffmpeg -y -loglevel error $tone -c:a libmp3lame -b:a 32k -flags +bitexact tone.mp3
ffmpeg -y -loglevel error $tone -c:a wmav2 -b:a 32k -flags +bitexact tone.wma
ffmpeg -y -loglevel error -f lavfi -i color=c=blue:size=32x32:rate=5:duration=1 $tone -c:v wmv2 -c:a wmav2 \
  -b:a 32k -flags +bitexact tone.wmv
ffmpeg -y -loglevel error $tone -ar 8000 -c:a real_144 -flags +bitexact tone.rm
# MIDI: format 0, one track, middle C held for a beat.
printf 'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000\015\000\220\074\100\203\140\200\074\100\000\377\057\000' > tone.mid
