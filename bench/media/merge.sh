#!/bin/bash
# Compares clipwren-convert --merge with ffmpeg's stream copy of the same two inputs,
# with the index first (-movflags +faststart) and without: a 1920x1080 video-only DASH
# MP4 (H.264, about 13 Mbit/s, so 1 GB for the default 10 minutes) and its AAC audio
# in a DASH MP4. Wall time, CPU time and peak memory, with the page cache warm and
# cold (dropped when run as root, else the inputs evicted from it), and whether the
# merged files hold the same packets.
#
#   bench/media/merge.sh          (after building; inputs are made once)
#
# BENCH_SECONDS (default 600) sets the inputs' length (120 gives about 200 MB);
# BENCH_OUT (default bench/out), BENCH_RUNS (default 3) and CLIPWREN_CONVERT (default
# build/bin/clipwren-convert) adjust the rest; BENCH_COLD=evict evicts only the inputs
# also as root. Needs ffmpeg, python3, /usr/bin/time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${BENCH_OUT:-$root/bench/out}
convert=${CLIPWREN_CONVERT:-$root/build/bin/clipwren-convert}
runs=${BENCH_RUNS:-3}
seconds=${BENCH_SECONDS:-600}
mkdir -p "$out"
video=$out/merge-video-$seconds.mp4
audio=$out/merge-audio-$seconds.m4a

make_inputs() {
    [ -s "$video" ] && [ -s "$audio" ] && return
    echo "making $video and $audio ..." >&2
    # Noise keeps the encoder at its bit rate; the clip is then looped without
    # re-encoding and split into video-only and audio-only DASH files.
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" \
        -f lavfi -i "anoisesrc=r=44100:a=0.1" -t 10 \
        -vf "noise=alls=12:allf=t" -c:v libx264 -preset ultrafast -bf 2 \
        -b:v 13200k -maxrate 13200k -bufsize 26400k -g 60 \
        -c:a aac -b:a 128k -ac 2 "$out/merge-clip.mp4"
    ffmpeg -v error -y -stream_loop -1 -i "$out/merge-clip.mp4" -t "$seconds" \
        -map 0:v -c copy -movflags +dash "$video"
    ffmpeg -v error -y -stream_loop -1 -i "$out/merge-clip.mp4" -t "$seconds" \
        -map 0:a -c copy -movflags +dash "$audio"
}

if [ "${BENCH_COLD:-}" != evict ] && [ "$(id -u)" = 0 ] &&
    (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    cold_how="page cache dropped before each cold run"
    evict() { sync && echo 3 >/proc/sys/vm/drop_caches; }
else
    cold_how="inputs evicted before each cold run (the rest of the page cache is not dropped)"
    evict() {
        python3 -c 'import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)' "$video" "$audio"
    }
fi

prepare() { # MODE
    if [ "$1" = cold ]; then evict; else cat "$video" "$audio" >/dev/null; fi
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# run_timed MODE OUTPUT COMMAND...: "median_seconds max_rss_kb median_cpu_seconds".
run_timed() {
    local mode=$1 output=$2
    shift 2
    local times=() cpu=() rss=0 began ended kb
    for _ in $(seq "$runs"); do
        rm -f "$output"
        prepare "$mode"
        began=$EPOCHREALTIME
        /usr/bin/time -f "%M %U %S" -o "$out/rss.txt" "$@" >/dev/null
        ended=$EPOCHREALTIME
        times+=("$(awk -v a="$began" -v b="$ended" 'BEGIN{printf "%.4f", b-a}')")
        cpu+=("$(awk '{printf "%.2f", $2 + $3}' "$out/rss.txt")")
        kb=$(awk '{print $1}' "$out/rss.txt")
        [ "$kb" -gt "$rss" ] && rss=$kb
    done
    echo "$(printf '%s\n' "${times[@]}" | median) $rss $(printf '%s\n' "${cpu[@]}" | median)"
}

# Packets (size and checksum) of one stream, without the time stamps.
packets() { ffmpeg -v error -i "$1" -map "0:$2" -c copy -f framemd5 - | awk -F, '!/^#/{print $5 $6}'; }

make_inputs
ours=$out/merged-ours.mp4
faststart=$out/merged-ffmpeg-faststart.mp4
plain=$out/merged-ffmpeg.mp4
declare -A wall rss cpu
for mode in warm cold; do
    for tool in ours faststart plain; do
        case $tool in
        ours) row=$(run_timed $mode "$ours" "$convert" --merge "$video" "$audio" -o "$ours") ;;
        faststart) row=$(run_timed $mode "$faststart" ffmpeg -v error -y -i "$video" -i "$audio" \
            -c copy -movflags +faststart "$faststart") ;;
        plain) row=$(run_timed $mode "$plain" ffmpeg -v error -y -i "$video" -i "$audio" \
            -c copy "$plain") ;;
        esac
        read -r "wall[$tool-$mode]" "rss[$tool-$mode]" "cpu[$tool-$mode]" <<<"$row"
    done
done

same=yes
for stream in v a; do
    cmp -s <(packets "$ours" $stream) <(packets "$faststart" $stream) || same=no
done

bytes=$(($(stat -c %s "$video") + $(stat -c %s "$audio")))
echo "inputs: $(basename "$video") + $(basename "$audio"), $((bytes / 1048576)) MiB, ${seconds} s"
echo "cold: $cold_how; $runs runs each, median wall and CPU time, highest peak memory"
printf '%-10s %-22s %9s %9s %10s %12s\n' cache tool wall_s cpu_s peak_MiB of_faster_ffmpeg
for mode in warm cold; do
    faster=${wall[plain-$mode]}
    awk -v a="$faster" -v b="${wall[faststart-$mode]}" 'BEGIN{exit !(b < a)}' &&
        faster=${wall[faststart-$mode]}
    for tool in ours faststart plain; do
        printf '%-10s %-22s %9s %9s %10s %12s\n' $mode \
            "$([ $tool = ours ] && echo clipwren-convert || echo "ffmpeg ${tool/plain/-c copy}")" \
            "${wall[$tool-$mode]}" "${cpu[$tool-$mode]}" \
            "$(awk -v k="${rss[$tool-$mode]}" 'BEGIN{printf "%.1f", k/1024}')" \
            "$(awk -v a="${wall[$tool-$mode]}" -v b="$faster" 'BEGIN{printf "%.2f", a/b}')"
    done
done
echo "same video and audio packets as ffmpeg's merge: $same"
