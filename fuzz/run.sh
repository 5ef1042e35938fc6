#!/bin/sh
# Builds the fuzz targets with clang, seeds them with files made by ffmpeg and runs each for
# SECONDS. Exits non-zero when a target finds a crash; its input is kept in BUILD_DIR/crashes.
# Usage: sh fuzz/run.sh BUILD_DIR SECONDS
set -eu
if [ $# -ne 2 ]; then
    echo "usage: sh fuzz/run.sh BUILD_DIR SECONDS" >&2
    exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case $1 in
/*) BUILD=$1 ;;
*) BUILD=$(pwd)/$1 ;;
esac
SECONDS_EACH=$2
for tool in clang++ ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (run tools/install-deps.sh)" >&2; exit 1; }
done

CXX=clang++ cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j 2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir -p "$WORK/mp4" "$WORK/flv" "$BUILD/crashes"
VIDEO="-f lavfi -i testsrc=size=64x48:rate=10:duration=1"
seed() { ffmpeg -v error -y "$@"; }
seed -f lavfi -i sine=duration=1 -c:a aac "$WORK/mp4/audio.mp4"
seed $VIDEO -f lavfi -i sine=sample_rate=48000:duration=1 -map 0:v -map 1:a -c:v mpeg4 \
    -c:a aac "$WORK/mp4/video_audio.mp4"
seed $VIDEO -f lavfi -i sine=sample_rate=22050:duration=1 -c:v mpeg4 -c:a aac \
    -movflags +faststart "$WORK/mp4/faststart.mp4"
# Movie fragments: after a populated moov, after an empty one, as DASH segments, with an
# edit list.
seed $VIDEO -f lavfi -i sine=duration=1 -c:v mpeg4 -c:a aac -movflags frag_keyframe \
    "$WORK/mp4/fragments.mp4"
seed -f lavfi -i sine=duration=1 -c:a aac -movflags frag_keyframe+empty_moov "$WORK/mp4/empty_moov.mp4"
seed -f lavfi -i sine=duration=1 -c:a aac -movflags +dash "$WORK/mp4/dash.mp4"
seed -itsoffset 1 -f lavfi -i sine=duration=1 -c:a aac "$WORK/mp4/delayed.mp4"
# Track fragments with no base offset: each one's data follows the one before it.
seed $VIDEO -f lavfi -i sine=duration=1 -c:v mpeg4 -c:a aac \
    -movflags frag_keyframe+empty_moov+omit_tfhd_offset "$WORK/mp4/no_base.mp4"
# Cover art, album and year items.
seed -f lavfi -i sine=duration=1 -f lavfi -i color=c=red:s=8x8:d=1 -map 0 -map 1 -c:a aac \
    -c:v png -frames:v 1 -disposition:v attached_pic -metadata album=A -metadata date=2001 \
    "$WORK/mp4/cover.mp4"
seed -f lavfi -i sine=duration=1 -c:a aac -f flv "$WORK/flv/audio_only.flv"
seed $VIDEO -f lavfi -i sine=duration=1 -c:v flv1 -c:a aac "$WORK/flv/aac.flv"
seed $VIDEO -f lavfi -i sine=sample_rate=48000:duration=1 -ac 1 -c:v flv1 -c:a aac \
    "$WORK/flv/aac48mono.flv"
seed $VIDEO -f lavfi -i sine=duration=1 -c:v flv1 -c:a libmp3lame "$WORK/flv/mp3.flv"
seed -f lavfi -i sine=duration=1 -ac 6 -c:a aac -f flv "$WORK/flv/aac51.flv"

status=0
for target in mp4 flv; do
    echo "fuzz_$target: $SECONDS_EACH s"
    if ! (cd "$WORK" && "$BUILD/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -artifact_prefix="$BUILD/crashes/$target-" -print_final_stats=1 "$WORK/$target" \
        >"$WORK/$target.log" 2>&1); then
        tail -n 60 "$WORK/$target.log" >&2
        echo "fuzz_$target found a crash; input kept in $BUILD/crashes" >&2
        status=1
    else
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$WORK/$target.log" || true
    fi
done
exit $status
