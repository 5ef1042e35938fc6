#!/bin/bash
# Compares clipwren-convert with an ffmpeg stream copy of the audio on a 10-minute
# 1280x720 MP4 (about 1 GB, AAC 128 kbit/s) and the same streams in an FLV: wall
# time, CPU time and peak memory, with the page cache warm and cold (dropped when run
# as root, else the input evicted from it), next to the floor of reading only the
# audio bytes one range after another (read_audio.py).
#
#   bench/media/run.sh            (after building; inputs are made once)
#
# BENCH_OUT (default bench/out), BENCH_RUNS (default 5) and CLIPWREN_CONVERT (default
# build/bin/clipwren-convert) adjust it; BENCH_COLD=evict evicts only the input also as
# root (the page cache of a shared machine stays, and so do ffmpeg's libraries). Needs
# ffmpeg, ffprobe, python3, /usr/bin/time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${BENCH_OUT:-$root/bench/out}
convert=${CLIPWREN_CONVERT:-$root/build/bin/clipwren-convert}
runs=${BENCH_RUNS:-5}
mkdir -p "$out"

make_inputs() {
    if [ ! -s "$out/movie.mp4" ]; then
        echo "making $out/movie.mp4 ..." >&2
        # Noise keeps the encoder at its bit rate; the clip is then looped without
        # re-encoding to ten minutes.
        ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" \
            -f lavfi -i "anoisesrc=r=44100:a=0.1" -t 20 \
            -vf "noise=alls=12:allf=t" -c:v libx264 -preset ultrafast \
            -b:v 13200k -maxrate 13200k -bufsize 26400k -g 50 \
            -c:a aac -b:a 128k -ac 2 "$out/clip.mp4"
        ffmpeg -v error -y -stream_loop -1 -i "$out/clip.mp4" -c copy -t 600 "$out/movie.mp4"
    fi
    if [ ! -s "$out/movie.flv" ]; then
        ffmpeg -v error -y -i "$out/movie.mp4" -c copy -f flv "$out/movie.flv"
    fi
}

# A cold run starts with the whole page cache dropped when the script may do that (root),
# else with only the input evicted from it.
if [ "${BENCH_COLD:-}" != evict ] && [ "$(id -u)" = 0 ] &&
    (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    cold_how="page cache dropped before each cold run"
    evict() { sync && echo 3 >/proc/sys/vm/drop_caches; }
else
    cold_how="input evicted before each cold run (the rest of the page cache is not dropped)"
    evict() {
        python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$1"
    }
fi

prepare() { # MODE INPUT
    if [ "$1" = cold ]; then evict "$2"; else cat "$2" >/dev/null; fi
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# run_timed MODE INPUT OUTPUT COMMAND...: "median_seconds max_rss_kb median_cpu_seconds"
# over the runs.
run_timed() {
    local mode=$1 input=$2 output=$3
    shift 3
    local times=() cpu=() rss=0 began ended kb
    for _ in $(seq "$runs"); do
        rm -f "$output"
        prepare "$mode" "$input"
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

floor_timed() { # MODE INPUT RANGES
    local times=()
    for _ in $(seq "$runs"); do
        prepare "$1" "$2"
        times+=("$(python3 "$here/read_audio.py" time "$2" "$3")")
    done
    printf '%s\n' "${times[@]}" | median
}

# Audio packets (size and checksum) without the time stamps, which the two
# writers start at different points.
packets() { ffmpeg -v error -i "$1" -map 0:a -c copy -f framemd5 - | awk -F, '!/^#/{print $5 $6}'; }

report() { # INPUT
    local input=$1 name
    name=$(basename "$input")
    local ours="${input%.*}.m4a" theirs="$out/ffmpeg.m4a" ranges="$out/$name.ranges"
    [ "$ranges" -nt "$input" ] || python3 "$here/read_audio.py" ranges "$input" >"$ranges"

    declare -A wall rss cpu
    local mode tool row
    for mode in warm cold; do
        for tool in ours ffmpeg; do
            if [ $tool = ours ]; then
                row=$(run_timed $mode "$input" "$ours" "$convert" "$input")
            else
                row=$(run_timed $mode "$input" "$theirs" ffmpeg -v error -y -i "$input" -vn -c:a copy "$theirs")
            fi
            read -r "wall[$tool-$mode]" "rss[$tool-$mode]" "cpu[$tool-$mode]" <<<"$row"
        done
        wall[floor-$mode]=$(floor_timed $mode "$input" "$ranges")
        rss[floor-$mode]=-
        cpu[floor-$mode]=-
    done

    packets "$ours" >"$out/ours.md5"
    packets "$theirs" >"$out/ffmpeg.md5"
    local same=no
    cmp -s "$out/ours.md5" "$out/ffmpeg.md5" && same=yes

    local size audio
    size=$(stat -c %s "$input")
    audio=$(awk '{s+=$2} END {print s}' "$ranges")
    echo
    echo "$name: $((size / 1048576)) MB, audio $((audio / 1024)) KB in $(wc -l <"$ranges") ranges" \
        "($(awk -v a="$audio" -v f="$size" 'BEGIN{printf "%.1f", 100*a/f}')%); median of $runs runs;" \
        "audio packets equal to ffmpeg's: $same"
    printf '%-18s %9s %9s %12s %12s %15s\n' "" "warm (s)" "cold (s)" "warm CPU (s)" \
        "cold CPU (s)" "peak RSS (MB)"
    local label peak
    for tool in ours ffmpeg floor; do
        label=$tool
        [ $tool = ours ] && label=clipwren-convert
        [ $tool = floor ] && label="floor (audio only)"
        peak=$(awk -v a="${rss[$tool-cold]}" -v b="${rss[$tool-warm]}" \
            'BEGIN{if (a == "-") print "-"; else printf "%.1f", (a > b ? a : b)/1024}')
        printf '%-18s %9s %9s %12s %12s %15s\n' "$label" "${wall[$tool-warm]}" "${wall[$tool-cold]}" \
            "${cpu[$tool-warm]}" "${cpu[$tool-cold]}" "$peak"
    done
    for mode in warm cold; do
        awk -v o="${wall[ours-$mode]}" -v f="${wall[ffmpeg-$mode]}" -v l="${wall[floor-$mode]}" \
            -v m=$mode 'BEGIN{printf "%s: clipwren/ffmpeg %.2f (%.1fx faster), %.1fx the floor\n", m, o/f, f/o, o/l}'
    done
}

[ -x "$convert" ] || { echo "build clipwren-convert first ($convert)" >&2; exit 1; }
make_inputs
echo "cold runs: $cold_how"
report "$out/movie.mp4"
report "$out/movie.flv"
