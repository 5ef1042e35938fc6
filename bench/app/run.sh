#!/bin/sh
# The window's thread while the MP4 tab converts a large MP4 from a cold cache: the largest
# delay of a 10 ms timer, beside the conversion's wall time. The same measure for a link and
# its extractor's answer: build as below, then
#   CLIPWREN_EXTRACTOR=PROGRAM bench/out/build-app/windowlag --link URL
#
#   sh bench/app/run.sh [FILE.mp4]
#
# Without FILE, a 5 GB MP4 is made in BENCH_OUT (default bench/out) by looping a noisy clip
# without re-encoding. As root the page cache is dropped first; otherwise only the input is
# evicted. Needs ffmpeg and a Qt platform (offscreen is used when DISPLAY is unset).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${BENCH_OUT:-$root/bench/out}
mkdir -p "$out"
cmake -S "$here" -B "$out/build-app" -G Ninja >/dev/null
cmake --build "$out/build-app" --target windowlag >/dev/null

input=${1:-$out/five_gb.mp4}
sh "$root/bench/media/make_large.sh" 5000M "$input"
rm -f "${input%.*}".m4a "${input%.*}"\(*\).m4a

if [ "$(id -u)" = 0 ] && (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    echo "page cache dropped"
else
    python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$input"
    echo "input evicted from the page cache"
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
"$out/build-app/windowlag" "$input"
rm -f "${input%.*}".m4a
