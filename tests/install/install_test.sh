#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, and runs the installed
# game and tools from another folder with a clean environment: they must find their data in the
# moved prefix, never in the build folder or the checkout. The install runs from a copy of the
# build's install script that writes its manifest here, so the build's own install_manifest.txt
# (what `make uninstall` takes out) is left as the user's last install wrote it.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}
# A clean environment in a folder of its own: no BRAWLER_ASSETS, no XDG_DATA_HOME, no DISPLAY.
run() { (cd "$tmp/work" && env -i HOME="$tmp/home" PATH=/usr/bin:/bin "$@"); }

# The install folders this build was configured with (relative to the prefix, so they move).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
games=$(cached BRAWLER_INSTALL_GAMEDIR)
tools=$(cached BRAWLER_INSTALL_TOOLSDIR)
data=$(cached BRAWLER_INSTALL_DATADIR)
for d in "$games" "$tools" "$data"; do
    case "$d" in
    "") fail "no install folders in $build/CMakeCache.txt" ;;
    /*)
        echo "install test: the install folders are absolute ($d); such an install does not move"
        exit 0
        ;;
    esac
done
configured_data=$(cached CMAKE_INSTALL_PREFIX)/$data

manifest=$build/install_manifest.txt
manifest_before=$(cat "$manifest" 2>/dev/null || echo absent)
sed "s|file(WRITE \"$build/|file(WRITE \"$tmp/|" "$build/cmake_install.cmake" >"$tmp/cmake_install.cmake"
grep -qF "file(WRITE \"$tmp/" "$tmp/cmake_install.cmake" ||
    fail "the install script no longer writes its manifest where this test expects"
cmake -DCMAKE_INSTALL_PREFIX="$tmp/staged" -P "$tmp/cmake_install.cmake" >"$tmp/install.log" || {
    cat "$tmp/install.log" >&2
    fail "the install failed"
}
[ "$(cat "$manifest" 2>/dev/null || echo absent)" = "$manifest_before" ] ||
    fail "the install changed the build's $manifest"
grep -qxF "$tmp/staged/$games/brawler" "$tmp/install_manifest.txt" ||
    fail "the copied install script wrote no manifest of its own"
mv "$tmp/staged" "$tmp/moved"
prefix=$tmp/moved
mkdir "$tmp/work" "$tmp/home"

for f in "$games/brawler" "$tools/vekdoc" "$tools/scenecheck" "$tools/promo-server" \
    "$data/settings.json" "$data/scenes" "$data/StreamingAssets/LoadText.txt" \
    "$data/server/account.xml" "$data/server/icons" "$data/config/cipher-passphrase" \
    share/applications/brawler.desktop share/icons/hicolor/256x256/apps/brawler.png \
    share/metainfo/com.brawlerstudio.brawler.metainfo.xml share/man/man6/brawler.6.gz \
    share/man/man1/vekdoc.1.gz share/doc/brawler/copyright share/doc/brawler-tools/changelog.gz; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/$data/source" ] || fail "the plain documents are installed"
readmes=$(find "$prefix/$data" -name README.md)
[ -z "$readmes" ] || fail "developer notes installed with the data: $readmes"
links=$(find "$prefix" -type l)
[ -z "$links" ] || fail "links installed (they point back into the build): $links"
signature=$(od -An -tx1 -N8 "$prefix/share/icons/hicolor/256x256/apps/brawler.png" | tr -d ' \n')
[ "$signature" = 89504e470d0a1a0a ] || fail "the icon is not a PNG ($signature)"
grep -qx 'Exec=brawler' "$prefix/share/applications/brawler.desktop" || fail "desktop file: no Exec"
grep -qx 'Icon=brawler' "$prefix/share/applications/brawler.desktop" || fail "desktop file: no Icon"

out=$(run "$prefix/$games/brawler" --help 2>&1) || fail "--help exited $?: $out"
grep -q -- '--headless' <<<"$out" || fail "--help does not name --headless: $out"

out=$(run "$prefix/$games/brawler" --headless --frames 30 --data-dir "$tmp/data" --seed 1 2>&1) ||
    fail "the headless run exited $?: $out"
grep -qxF "Asset folder: $prefix/$data" <<<"$out" ||
    fail "the game does not use the installed asset folder: $out"
grep -qF "Scene loaded:" <<<"$out" || fail "no scene loaded: $out"
if grep -qF -e "$build" -e "$source" <<<"$out"; then fail "the run reached into the build: $out"; fi
if grep -qF "pass phrase" <<<"$out"; then fail "the installed game has no pass phrase: $out"; fi
[ -f "$tmp/data/prefs.sqlite" ] || fail "no store written under --data-dir"

out=$(run "$prefix/$tools/scenecheck" 2>&1) || fail "the installed scenecheck exited $?: $out"
# The packaged documents open with the pass phrase installed beside them.
game_id=$(sed -n 's/.*"GameId"[^"]*"\([^"]*\)".*/\1/p' "$prefix/$data/settings.json")
out=$(run "$prefix/$tools/vekdoc" decrypt "$prefix/$data/StreamingAssets/${game_id}UserDetails.xml" 2>&1) ||
    fail "the installed vekdoc cannot open the packaged document: $out"
grep -q '<' <<<"$out" || fail "the packaged document did not open as XML: $out"

# --assets still overrides, and with no asset folder beside it the game says where it looked.
cp "$prefix/$games/brawler" "$tmp/work/brawler"
# Past the folders beside it, it looks in the configured data folder: only where that is not
# installed on this machine can the copy find nothing.
if [ -e "$configured_data/settings.json" ]; then
    echo "install test: $configured_data is installed here; the copy without data is not tried"
else
    set +e
    out=$(run ./brawler --headless --frames 1 --data-dir "$tmp/data" 2>&1)
    code=$?
    set -e
    [ "$code" = 1 ] || fail "a game without data exited $code: $out"
    for looked in "$tmp/work/assets" "$configured_data"; do
        grep -qF -e "$looked" <<<"$out" || fail "the error does not say it looked in $looked: $out"
    done
    [ "$(wc -l <<<"$out")" = 1 ] || fail "the error is not one line: $out"
    grep -qF -e "--assets" <<<"$out" || fail "the error does not name --assets: $out"
fi
set +e
out=$(run env BRAWLER_ASSETS="$tmp/none" ./brawler --headless --frames 1 --data-dir "$tmp/data" 2>&1)
code=$?
set -e
[ "$code" = 1 ] && [ "$(wc -l <<<"$out")" = 1 ] && grep -qF "$tmp/none" <<<"$out" ||
    fail "BRAWLER_ASSETS naming no folder: exit $code, not one line naming it: $out"
out=$(run ./brawler --assets "$prefix/$data" --headless --frames 1 --data-dir "$tmp/data" 2>&1) ||
    fail "--assets run exited $?: $out"
grep -qxF "Asset folder: $prefix/$data" <<<"$out" || fail "--assets is not used: $out"
# Out of reach: the build and the checkout covered by empty folders in a private mount namespace,
# where the system allows one. The installed game and vekdoc must not need either.
if ! unshare -rm sh -c 'mount -t tmpfs none "$1"' sh "$tmp/home" 2>/dev/null; then
    echo "install test: no private mount namespace here; the build and checkout stay visible"
else
    case "$tmp/" in
    "$build/"* | "$source/"*) fail "the temporary folder $tmp lies in the build or the checkout" ;;
    esac
    hidden() {
        unshare -rm sh -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && cd "$3" &&
            shift 3 && exec env -i HOME="$0" PATH=/usr/bin:/bin "$@"' \
            "$tmp/home" "$build" "$source" "$tmp/work" "$@"
    }
    hidden test ! -e "$build/CMakeCache.txt" || fail "the build is not hidden"
    out=$(hidden "$prefix/$games/brawler" --headless --frames 30 --data-dir "$tmp/hidden" 2>&1) ||
        fail "without the build and the checkout the game exited $?: $out"
    if grep -qF "pass phrase" <<<"$out"; then fail "without the checkout, no pass phrase: $out"; fi
    out=$(hidden "$prefix/$tools/vekdoc" decrypt \
        "$prefix/$data/StreamingAssets/${game_id}UserDetails.xml" 2>&1) ||
        fail "without the checkout vekdoc cannot open the packaged document: $out"
    # The configured data folder itself: the install's data mounted there, over an empty folder
    # in its nearest existing parent (only a parent deep enough to hide nothing the game needs),
    # and a copy of the game with no data beside it must find it.
    parent=$(dirname "$configured_data")
    while [ ! -d "$parent" ]; do parent=$(dirname "$parent"); done
    if [ "$(tr -cd / <<<"$parent" | wc -c)" -lt 3 ] || [ -e "$configured_data/settings.json" ]; then
        echo "install test: the configured data folder $configured_data is not tried here"
    else
        out=$(unshare -rm sh -c 'mount -t tmpfs none "$1" && mkdir -p "$2" &&
            mount --bind "$3" "$2" && cd "$4" && shift 4 && exec env -i HOME="$0" PATH=/usr/bin:/bin "$@"' \
            "$tmp/home" "$parent" "$configured_data" "$prefix/$data" "$tmp/work" \
            ./brawler --headless --frames 1 --data-dir "$tmp/data" 2>&1) ||
            fail "a copy of the game did not run on the configured data folder: $out"
        grep -qxF "Asset folder: $configured_data" <<<"$out" ||
            fail "a copy of the game does not use the configured data folder: $out"
    fi
fi
# make uninstall's script on this install's manifest (its paths moved with the prefix): no file is
# left, nor the game's own folders; the shared ones stay.
sed "s|^$tmp/staged/|$prefix/|" "$tmp/install_manifest.txt" >"$tmp/moved_manifest.txt"
cmake -D MANIFEST="$tmp/moved_manifest.txt" -P "$source/cmake/uninstall.cmake" >/dev/null ||
    fail "the uninstall script failed"
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "uninstall left files: $left"
for d in "$data" share/doc/brawler share/doc/brawler-tools; do
    [ ! -e "$prefix/$d" ] || fail "uninstall left the folder $d"
done
[ -d "$prefix/share/applications" ] || fail "uninstall took out the shared share/applications"
echo "install test: installed, moved, run from $prefix and uninstalled"
