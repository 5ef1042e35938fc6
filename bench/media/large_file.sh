#!/bin/bash
# One real input over 4 GiB: an MP4 whose chunk offsets need co64 and whose mdat has a
# 64-bit size. clipwren-convert must copy exactly ffmpeg's audio packets, whole and cut,
# and take about as long as reading the audio. The unit tests cover the same layout with
# a synthetic input; this checks it on a file ffmpeg wrote.
#
#   bench/media/large_file.sh     (after building; needs about 9 GB of disk in BENCH_OUT)
#
# BENCH_OUT (default bench/out) and CLIPWREN_CONVERT (default build/bin/clipwren-convert)
# adjust it. Needs ffmpeg and ffprobe.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${BENCH_OUT:-$root/bench/out}
convert=${CLIPWREN_CONVERT:-$root/build/bin/clipwren-convert}
[ -x "$convert" ] || { echo "build clipwren-convert first ($convert)" >&2; exit 1; }
mkdir -p "$out"
large=$out/large.mp4

sh "$here/make_large.sh" 4700M "$large"
size=$(stat -c %s "$large")
[ "$size" -gt 4294967296 ] || { echo "$large is not over 4 GiB ($size bytes)" >&2; exit 1; }

# Audio packets (size and checksum), one a line, in file order.
packets() { ffmpeg -v error -i "$1" -map 0:a:0 -c copy -f framemd5 - | awk -F, '!/^#/{print $5 $6}'; }

status=0
check() { # name, expected packets file, music file
    if cmp -s "$2" <(packets "$3"); then
        echo "$1: audio packets equal to ffmpeg's"
    else
        echo "$1: audio packets DIFFER from ffmpeg's" >&2
        status=1
    fi
}

rm -f "$out"/large*.m4a
start=$(date +%s.%N)
"$convert" "$large" >/dev/null
end=$(date +%s.%N)
echo "whole file: $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }') s for $size bytes of input"
packets "$large" >"$out/large.packets"
check "whole file" "$out/large.packets" "$out/large.m4a"

# A cut late in the file, where every chunk offset is beyond 32 bits: its packets are one
# run of the source's, about ten seconds long (the source repeats a 20-second clip, so
# the run is found at its first copy).
"$convert" --cut 12:00-12:10 "$large" >/dev/null
packets "$out/large(1).m4a" >"$out/large_cut.packets"
kept=$(wc -l <"$out/large_cut.packets")
first=$(grep -m 1 -n -x -F -f <(head -n 1 "$out/large_cut.packets") "$out/large.packets" |
    cut -d: -f1 || true)
if [ -n "$first" ] && cmp -s "$out/large_cut.packets" \
    <(sed -n "${first},$((first + kept - 1))p" "$out/large.packets"); then
    echo "cut 12:00-12:10: $kept packets, a run of the source's from packet $first"
else
    echo "cut 12:00-12:10: packets are not a run of the source's" >&2
    status=1
fi
exit $status
