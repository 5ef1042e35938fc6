#!/bin/sh
# Information page benchmark, run by hand from the project folder:  sh bench/resolve/run.sh
# Builds the parser in Release into $WORK (default /tmp/clipwren-pagebench) and times it on
# 3 MB pages made to be costly. Each must stay in milliseconds.
set -eu

SRC=$(cd "$(dirname "$0")" && pwd)
WORK=${WORK:-/tmp/clipwren-pagebench}
mkdir -p "$WORK/build"
cmake -S "$SRC" -B "$WORK/build" -G Ninja >/dev/null
cmake --build "$WORK/build" -j 2 >/dev/null
"$WORK/build/pagebench" "$WORK"
