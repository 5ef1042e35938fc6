#!/bin/sh
# Music benchmark, run by hand from the project folder:  sh bench/download/music.sh
# A Music job from link to music file (musicbench: the download jobs as the window runs them)
# against yt-dlp -f 140 -x with its ffmpeg post-processing, both on the same recorded
# information of a service video (--load-info-json). Its formats point at a server on
# 127.0.0.1 (rangeserve.py) that serves a 10-minute video's audio-only fragmented MP4
# (format 140, fetched in 10 MB Range pieces) and the progressive MP4 (format 18). Prints the
# bytes the server sent for each path and the wall time of each run; the audio packets of
# every music file are compared with the stream's. Everything goes to $WORK (default
# /tmp/clipwren-musicbench). RUNS runs of each (default 3).
set -eu

SRC=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$SRC/../.." && pwd)
WORK=${WORK:-/tmp/clipwren-musicbench}
PORT=${PORT:-18081}
RUNS=${RUNS:-3}
LINK="https://www.youtube.com/watch?v=abcdefghijk"
mkdir -p "$WORK/www" "$WORK/out" "$WORK/build"

cmake -S "$SRC" -B "$WORK/build" -G Ninja >/dev/null
cmake --build "$WORK/build" -j 2 --target musicbench >/dev/null
BENCH="$WORK/build/musicbench"

# 10 minutes of 360p H.264 with 128 kbit/s AAC, and its audio as the service's DASH stream.
WWW="$WORK/www"
[ -f "$WWW/18" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 \
    -f lavfi -i anoisesrc=color=pink:amplitude=0.3 -t 600 -c:v libx264 -preset ultrafast \
    -b:v 600k -c:a aac -b:a 128k -f mp4 -movflags +faststart "$WWW/18"
[ -f "$WWW/140" ] || ffmpeg -v error -y -i "$WWW/18" -vn -c:a copy -f mp4 \
    -movflags empty_moov+default_base_moof -frag_duration 10000000 "$WWW/140"
[ -f "$WWW/vi_abcdefghijk_maxresdefault.webp" ] || ffmpeg -v error -y -f lavfi \
    -i testsrc2=size=1280x720 -frames:v 1 -c:v libwebp "$WWW/vi_abcdefghijk_maxresdefault.webp"
for name in default hqdefault; do
    [ -f "$WWW/vi_abcdefghijk_$name.jpg" ] || ffmpeg -v error -y -f lavfi \
        -i testsrc2=size=480x360 -frames:v 1 "$WWW/vi_abcdefghijk_$name.jpg"
done

URL="http://127.0.0.1:$PORT"
sed -e "s|@SERVER@|$URL|g" -e "s|\"filesize\": 3456789|\"filesize\": $(stat -c %s "$WWW/140")|" \
    -e 's|"duration": 212|"duration": 600|' "$ROOT/tests/resolve/data/service-info.json" \
    >"$WORK/info.json"
printf '#!/bin/sh\nexec yt-dlp --load-info-json "%s" "$@"\n' "$WORK/info.json" >"$WORK/extractor"
chmod +x "$WORK/extractor"

python3 "$SRC/rangeserve.py" "$WWW" "$PORT" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT INT TERM
until curl -sf -o /dev/null "$URL/bytes"; do sleep 0.2; done
cat "$WWW"/* >/dev/null # every run reads the files from the page cache
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export XDG_CACHE_HOME="$WORK/cache"

packets() {
    ffmpeg -v error -i "$1" -map 0:a -c copy -f streamhash -hash md5 - | cut -d, -f3
}
SOURCE=$(packets "$WWW/140")

# Runs a command RUNS times into an empty folder; prints each wall time, the median, the
# bytes the server sent for the last run, and whether the music file holds the stream's packets.
measure() {
    label=$1
    shift
    times=""
    for i in $(seq "$RUNS"); do
        rm -rf "$WORK/out/run" && mkdir -p "$WORK/out/run"
        curl -sf -o /dev/null "$URL/bytes"
        sync
        start=$(date +%s.%N)
        "$@" >"$WORK/out/log.txt" 2>&1
        end=$(date +%s.%N)
        times="$times $(echo "$end - $start" | bc)"
    done
    median=$(echo $times | tr ' ' '\n' | sort -n | sed -n "$(((RUNS + 1) / 2))p")
    sent=$(curl -sf "$URL/bytes")
    file=$(ls "$WORK/out/run"/*.m4a)
    same=$([ "$(packets "$file")" = "$SOURCE" ] && echo "the stream's packets" || echo "OTHER PACKETS")
    echo "$label: median $median s (runs:$times)"
    sed -n 's/^seconds .* resolved after /    link resolved by the extractor after (last run) /p' "$WORK/out/log.txt"
    echo "    server sent: $sent"
    echo "    $(basename "$file"): $(stat -c %s "$file") bytes, $same"
}

echo "audio stream (140): $(stat -c %s "$WWW/140") bytes, progressive MP4 (18): $(stat -c %s "$WWW/18") bytes"
measure "clipwren Music job" env CLIPWREN_EXTRACTOR="$WORK/extractor" "$BENCH" "$WORK/out/run" "$LINK"
measure "yt-dlp -f 140 -x" yt-dlp --load-info-json "$WORK/info.json" -f 140 -x \
    -o "$WORK/out/run/%(title)s.%(ext)s"
measure "yt-dlp -f 140 -x --embed-metadata --embed-thumbnail" yt-dlp --load-info-json \
    "$WORK/info.json" -f 140 -x --embed-metadata --embed-thumbnail \
    -o "$WORK/out/run/%(title)s.%(ext)s"
