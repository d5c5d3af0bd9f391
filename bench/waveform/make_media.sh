#!/usr/bin/env bash
# Makes the benchmark's episodes in DIR once: a one-minute 720p H.264 clip
# with 48 kHz stereo AAC (a sine on the left, noise on the right), looped by
# stream copy to 6, 24 and 96 minutes in Matroska, and the 24-minute episode
# again with its audio as FLAC. Existing files are kept.
set -euo pipefail
dir=$(realpath -m "$1")
mkdir -p "$dir"
cd "$dir"
ff() { ffmpeg -v error -y "$@"; }
if [ ! -f clip.mkv ]; then
  ff -f lavfi -i testsrc2=size=1280x720:rate=24000/1001:duration=60 \
     -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 \
     -f lavfi -i anoisesrc=sample_rate=48000:amplitude=0.5:duration=60 \
     -filter_complex '[1][2]amerge=inputs=2[a]' -map 0:v -map '[a]' \
     -c:v libx264 -preset ultrafast -b:v 6M -g 240 -c:a aac -b:a 192k part.mkv
  mv part.mkv clip.mkv
fi
for minutes in 6 24 96; do
  out=episode-${minutes}min.mkv
  [ -f "$out" ] && continue
  ff -stream_loop -1 -i clip.mkv -t $((minutes * 60)) -map 0 -c copy "part-$out"
  mv "part-$out" "$out"
done
if [ ! -f episode-24min-flac.mkv ]; then
  ff -i episode-24min.mkv -map 0:v -map 0:a -c:v copy -c:a flac part-flac.mkv
  mv part-flac.mkv episode-24min-flac.mkv
fi
ls -l "$dir"
