#!/bin/sh
# Makes a large MP4 of noisy 720p video at a high bit rate and AAC audio, a 20 s clip looped
# without re-encoding up to SIZE (as ffmpeg's -fs takes it), unless OUTPUT is there already.
#
#   sh bench/media/make_large.sh SIZE OUTPUT
set -eu
size=$1
large=$2
[ -s "$large" ] && exit 0
echo "making $large ..." >&2
clip=${large%.*}_clip.mp4
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" \
    -f lavfi -i "anoisesrc=r=44100:a=0.1" -t 20 -vf "noise=alls=40:allf=t" \
    -c:v libx264 -preset ultrafast -b:v 40M -maxrate 40M -bufsize 80M \
    -c:a aac -b:a 128k -ac 2 "$clip"
ffmpeg -v error -y -stream_loop -1 -i "$clip" -c copy -fs "$size" "$large"
