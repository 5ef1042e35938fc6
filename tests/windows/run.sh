#!/bin/sh
# Cross-builds the media library and its console driver for Windows with mingw-w64, then
# converts MP4 and FLV files whose folder and names are not ASCII under wine; ffmpeg reads
# the music files back on this side. Usage: sh tests/windows/run.sh BUILD_DIR
set -eu
if [ $# -ne 1 ]; then
    echo "usage: sh tests/windows/run.sh BUILD_DIR" >&2
    exit 2
fi
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
case $1 in
/*) BUILD=$1 ;;
*) BUILD=$(pwd)/$1 ;;
esac
for tool in x86_64-w64-mingw32-g++ wine ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (run tools/install-deps.sh)" >&2; exit 1; }
done

cmake -S "$ROOT/tests/windows" -B "$BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/mingw-w64.cmake" >/dev/null
cmake --build "$BUILD" -j 2

WORK=$(mktemp -d)
# A prefix of its own, quiet, without the browser and .NET installers. Its server is
# stopped before the prefix goes.
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$WORK"' EXIT INT TERM
DIR="$WORK/Музыка ♫"
mkdir -p "$DIR"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=5 -f lavfi \
    -i sine=frequency=440:duration=5 -c:v libx264 -preset ultrafast -c:a aac "$DIR/Пісня ёж.mp4"
ffmpeg -v error -y -i "$DIR/Пісня ёж.mp4" -c copy "$DIR/Пісня ёж.flv"

# The same place as Windows sees it: wine's drive Z: is the root folder.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
# Audio packets as sizes and checksums, for comparing the music file with its source.
# Edit lists are ignored so that every stored MP4 sample is listed.
packets() {
    case $1 in
    *.flv) options= ;;
    *) options="-ignore_editlist 1" ;;
    esac
    ffmpeg -v error $options -i "$1" -map 0:a -c copy -f framemd5 - | awk -F, '!/^#/{print $5 $6}'
}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check KIND INPUT OUTPUT EXPECTED_RESULT EXPECTED_FILE [CUT_START CUT_END]
check() {
    kind=$1 input=$2 output=$3 expected=$4 file=$5
    shift 5
    set +e
    line=$(wine "$BUILD/convert_file.exe" "$kind" "$(windows "$input")" "$(windows "$output")" "$@" | tr -d '\r')
    set -e
    result=${line%%	*}
    [ "$result" = "$expected" ] || { fail "$kind $input: result ${result:-none}, expected $expected"; return; }
    [ "$expected" = 1 ] || return 0
    [ "${line#*	}" = "$(windows "$file")" ] || { fail "$kind $input: wrote '${line#*	}', expected $file"; return; }
    [ -s "$file" ] || { fail "$kind $input: $file is missing"; return; }
    if [ $# -eq 0 ]; then
        [ "$(packets "$file")" = "$(packets "$input")" ] || { fail "$kind $input: audio packets differ"; return; }
    else
        kept=$(packets "$file" | wc -l)
        all=$(packets "$input" | wc -l)
        [ "$kept" -gt 0 ] && [ "$kept" -lt "$all" ] || { fail "$kind $input cut: $kept of $all packets"; return; }
    fi
    echo "ok: $kind $(basename "$input") $* -> $(basename "$file")"
}

check mp4 "$DIR/Пісня ёж.mp4" "$DIR/Пісня ёж.m4a" 1 "$DIR/Пісня ёж.m4a"
# The name is taken: the next free one is used, the first file is left alone.
check mp4 "$DIR/Пісня ёж.mp4" "$DIR/Пісня ёж.m4a" 1 "$DIR/Пісня ёж(1).m4a" 100 300
check flv "$DIR/Пісня ёж.flv" "$DIR/Флв.m4a" 1 "$DIR/Флв.m4a"
check flv "$DIR/Пісня ёж.flv" "$DIR/Флв cut.m4a" 1 "$DIR/Флв cut.m4a" 100 300
check mp4 "$DIR/Нет такого.mp4" "$DIR/Нет.m4a" 3 ""
[ ! -e "$DIR/Нет.m4a" ] || fail "an output was left for a missing input"
check flv "$DIR/Пісня ёж.mp4" "$DIR/Не флв.m4a" 5 ""
[ ! -e "$DIR/Не флв.m4a" ] || fail "an output was left for an input that is not FLV"
leftovers=$(find "$DIR" -name '*.part' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers partial files left behind"
[ $failures -eq 0 ] || exit 1
echo "windows file layer: all conversions under wine passed"
