#!/bin/sh
# Download benchmark, run by hand from the project folder:  sh bench/download/run.sh
# Serves files from 127.0.0.1 with nginx (apt-get install -y nginx-light), or with
# python3 -m http.server when nginx is missing, and downloads them with the Downloader harness
# and with curl, both to the same disk. Everything goes to $WORK (default /tmp/clipwren-bench).
# nginx sends each of the ten 100 MB files at most at $RATE per connection, so that the ten
# downloads overlap: ten at once take one file's time, six at a time would take two.
set -eu

SRC=$(cd "$(dirname "$0")" && pwd)
WORK=${WORK:-/tmp/clipwren-bench}
PORT=${PORT:-18080}
RATE=${RATE:-25m}
mkdir -p "$WORK/www" "$WORK/out" "$WORK/build"

cmake -S "$SRC" -B "$WORK/build" -G Ninja >/dev/null
cmake --build "$WORK/build" -j 2 >/dev/null
BENCH="$WORK/build/dlbench"

[ -f "$WORK/www/big.bin" ] || head -c 1G /dev/urandom >"$WORK/www/big.bin"
for i in 1 2 3 4 5 6 7 8 9 10; do
    [ -f "$WORK/www/part$i.bin" ] || head -c 100M /dev/urandom >"$WORK/www/part$i.bin"
done

if command -v nginx >/dev/null 2>&1; then
    cat >"$WORK/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    server {
        listen 127.0.0.1:$PORT;
        root $WORK/www;
        location ~ ^/part { limit_rate $RATE; }
    }
}
CONF
    nginx -c "$WORK/nginx.conf" -p "$WORK" &
    SERVER=nginx
else
    (cd "$WORK/www" && exec python3 -m http.server --bind 127.0.0.1 "$PORT" >/dev/null 2>&1) &
    SERVER=python3
fi
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT INT TERM
until curl -sfI -o /dev/null "http://127.0.0.1:$PORT/part1.bin"; do sleep 0.2; done
cat "$WORK"/www/*.bin >/dev/null # both runs read the files from the page cache

# Runs a command under /usr/bin/time -v, prints "<label>: <wall s> s, peak <MB> MB".
# The output folder is emptied first unless KEEP_OUT is set (for a resumed download).
measure() {
    label=$1
    shift
    [ -n "${KEEP_OUT:-}" ] || rm -f "$WORK"/out/*
    sync
    /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$WORK/time.txt" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time.txt")
    echo "$label: $wall s, peak $((peak / 1024)) MB"
}

URL="http://127.0.0.1:$PORT"
echo "server: $SERVER on 127.0.0.1:$PORT, files in $WORK"
measure "curl     1 x 1 GB" curl -s -o "$WORK/out/curl.bin" "$URL/big.bin"
measure "dlbench  1 x 1 GB" "$BENCH" "$WORK/out" "$URL/big.bin"
cmp "$WORK/out/dl-1" "$WORK/www/big.bin" && echo "dlbench 1 GB file identical"
if command -v aria2c >/dev/null 2>&1; then
    measure "aria2c -x1 1 x 1 GB" aria2c -q -x1 --allow-overwrite=true -d "$WORK/out" -o aria.bin "$URL/big.bin"
fi

# Resumed at 50 %: the first half is on disk, as a cut download leaves it (for the Downloader
# with the control file that names the server's validators).
half() {
    rm -f "$WORK"/out/*
    head -c 512M "$WORK/www/big.bin" >"$1"
}
half "$WORK/out/curl.bin"
KEEP_OUT=1
measure "curl -C - resumed 1 GB" curl -s -C - -o "$WORK/out/curl.bin" "$URL/big.bin"
half "$WORK/out/dl-1.part"
HEAD=$(curl -sI "$URL/big.bin" | tr -d '\r')
ETAG=$(echo "$HEAD" | sed -n 's/^[Ee][Tt][Aa][Gg]: //p')
MODIFIED=$(echo "$HEAD" | sed -n 's/^[Ll]ast-[Mm]odified: //p')
printf 'url=%s\netag=%s\nlast-modified=%s\nlength=%s\n' "$URL/big.bin" "$ETAG" "$MODIFIED" \
    "$(stat -c %s "$WORK/www/big.bin")" >"$WORK/out/dl-1.part.ctl"
measure "dlbench resumed 1 GB" "$BENCH" "$WORK/out" "$URL/big.bin"
cmp "$WORK/out/dl-1" "$WORK/www/big.bin" && echo "dlbench resumed 1 GB file identical"
unset KEEP_OUT

set --
for i in 1 2 3 4 5 6 7 8 9 10; do set -- "$@" "$URL/part$i.bin"; done
# Ten curl processes side by side (peak memory: the largest of them).
measure "curl    10 x 100 MB" sh -c 'for u in "$@"; do curl -s -o "$0/out/c-${u##*/}" "$u" & done; wait' "$WORK" "$@"
measure "dlbench 10 x 100 MB" "$BENCH" "$WORK/out" "$@"
for i in 1 2 3 4 5 6 7 8 9 10; do cmp "$WORK/out/dl-$i" "$WORK/www/part$i.bin"; done
echo "dlbench 10 files identical"

# A download killed on the way leaves only its part file, never a file under its final name.
rm -f "$WORK"/out/*
"$BENCH" "$WORK/out" "$URL/part1.bin" >/dev/null &
BENCH_PID=$!
sleep 1
kill -9 $BENCH_PID
wait $BENCH_PID 2>/dev/null || true
echo "after kill -9: $(cd "$WORK/out" && ls)"
[ ! -e "$WORK/out/dl-1" ] && echo "no file under the final name"
rm -f "$WORK"/out/*
