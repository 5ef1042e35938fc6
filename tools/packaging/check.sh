#!/bin/sh
# Package check of `make test`: builds the Debian package from a configured and built
# build folder, checks it with Debian's tools, unpacks it into a scratch root and starts
# the unpacked program once, offscreen, from a home folder without images/.
#   sh tools/packaging/check.sh [BUILD]
set -eu
build=$(cd "${1:-build}" && pwd)
app_id=org.example.clipwren
scratch=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "package check: $*" >&2
    exit 1
}

# `cmake --install` puts the same files below any prefix.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
installed="bin/clipwren bin/clipwren-convert share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml share/icons/hicolor/64x64/apps/$app_id.png
  share/man/man1/clipwren-convert.1.gz"
for file in $installed; do
    [ -f "$scratch/prefix/$file" ] || fail "cmake --install left out $file"
done

rm -f "$build"/clipwren_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
}
deb=$(ls "$build"/clipwren_*.deb)
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb cannot read $deb"
depends=$(dpkg-deb --field "$deb" Depends)
for package in fonts-crosextra-carlito libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6; do
    echo "$depends" | grep -q "\b$package\b" || fail "Depends lacks $package: $depends"
done
dpkg-deb --contents "$deb" >"$scratch/contents"
for file in $installed; do
    grep -q " \./usr/$file\$" "$scratch/contents" || fail "the package lacks /usr/$file"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
for type in video/mp4 video/x-flv video/x-m4v video/x-f4v; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || {
    cat "$scratch/appstream.log" >&2
    fail "appstreamcli validate refused the metainfo"
}
# The manual page follows the converter's own --help.
man=$(gzip -dc "$root/usr/share/man/man1/clipwren-convert.1.gz")
echo "$man" | grep -q '^\.SH NAME' || fail "the manual page has no NAME section"
# Every usage line in SYNOPSIS, none run together under DESCRIPTION.
echo "$man" | sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' | grep -q -- '--info' ||
    fail "the manual page's SYNOPSIS lacks the --info form"
"$root/usr/bin/clipwren-convert" --help | grep -q -- '--cut' || fail "clipwren-convert --help"
echo "$man" | grep -q -- '--cut' || fail "the manual page lacks --cut"

# Started from a home folder, the program comes up and keeps config.dat in the user's
# configuration folder, writing nothing into the folder it started in.
home=$scratch/home
mkdir "$home"
settings=$home/.config/clipwren/config.dat
(cd "$home" && HOME="$home" XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen \
    exec "$root/usr/bin/clipwren") >"$scratch/run.log" 2>&1 &
pid=$!
tries=0
while [ ! -f "$settings" ] && [ $tries -lt 150 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    tries=$((tries + 1))
done
sleep 0.5
kill -0 "$pid" 2>/dev/null || {
    cat "$scratch/run.log" >&2
    fail "the installed program ended on its own"
}
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
[ -f "$settings" ] || fail "the installed program wrote no $settings"
[ ! -e "$home/config.dat" ] || fail "the installed program wrote config.dat into its working folder"
head -n 1 "$settings" | grep -qx 'AUDIO=y' || fail "config.dat does not start with AUDIO=y"
echo "package check: $(basename "$deb") passed"
