#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, and runs the installed
# game and tools from another folder with a clean environment: they must find their data in the
# moved prefix, never in the build folder or the checkout.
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

cmake --install "$build" --prefix "$tmp/staged" >"$tmp/install.log" || {
    cat "$tmp/install.log" >&2
    fail "cmake --install failed"
}
mv "$tmp/staged" "$tmp/moved"
prefix=$tmp/moved
mkdir "$tmp/work" "$tmp/home"

for f in bin/brawler bin/vekdoc bin/scenecheck bin/promo-server \
    share/brawler/settings.json share/brawler/scenes share/brawler/StreamingAssets/LoadText.txt \
    share/brawler/server/account.xml share/brawler/server/icons \
    share/brawler/config/cipher-passphrase share/applications/brawler.desktop share/icons/hicolor/256x256/apps/brawler.png; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/share/brawler/source" ] || fail "the plain documents are installed"
links=$(find "$prefix" -type l)
[ -z "$links" ] || fail "links installed (they point back into the build): $links"
signature=$(od -An -tx1 -N8 "$prefix/share/icons/hicolor/256x256/apps/brawler.png" | tr -d ' \n')
[ "$signature" = 89504e470d0a1a0a ] || fail "the icon is not a PNG ($signature)"
grep -qx 'Exec=brawler' "$prefix/share/applications/brawler.desktop" || fail "desktop file: no Exec"
grep -qx 'Icon=brawler' "$prefix/share/applications/brawler.desktop" || fail "desktop file: no Icon"

out=$(run "$prefix/bin/brawler" --help 2>&1) || fail "--help exited $?: $out"
grep -q -- '--headless' <<<"$out" || fail "--help does not name --headless: $out"

out=$(run "$prefix/bin/brawler" --headless --frames 30 --data-dir "$tmp/data" --seed 1 2>&1) ||
    fail "the headless run exited $?: $out"
grep -qxF "Asset folder: $prefix/share/brawler" <<<"$out" ||
    fail "the game does not use the installed asset folder: $out"
grep -qF "Scene loaded:" <<<"$out" || fail "no scene loaded: $out"
if grep -qF -e "$build" -e "$source" <<<"$out"; then fail "the run reached into the build: $out"; fi
if grep -qF "pass phrase" <<<"$out"; then fail "the installed game has no pass phrase: $out"; fi
[ -f "$tmp/data/prefs.sqlite" ] || fail "no store written under --data-dir"

out=$(run "$prefix/bin/scenecheck" 2>&1) || fail "the installed scenecheck exited $?: $out"
# The packaged documents open with the pass phrase installed beside them.
game_id=$(sed -n 's/.*"GameId"[^"]*"\([^"]*\)".*/\1/p' "$prefix/share/brawler/settings.json")
out=$(run "$prefix/bin/vekdoc" decrypt "$prefix/share/brawler/StreamingAssets/${game_id}UserDetails.xml" 2>&1) ||
    fail "the installed vekdoc cannot open the packaged document: $out"
grep -q '<' <<<"$out" || fail "the packaged document did not open as XML: $out"

# --assets still overrides, and with no asset folder beside it the game says where it looked.
cp "$prefix/bin/brawler" "$tmp/work/brawler"
set +e
out=$(run ./brawler --headless --frames 1 --data-dir "$tmp/data" 2>&1)
code=$?
set -e
[ "$code" = 1 ] || fail "a game without data exited $code: $out"
grep -qF -e "$tmp/work/assets" <<<"$out" || fail "the error does not say where it looked: $out"
grep -qF -e "--assets" <<<"$out" || fail "the error does not name --assets: $out"
out=$(run ./brawler --assets "$prefix/share/brawler" --headless --frames 1 --data-dir "$tmp/data" 2>&1) ||
    fail "--assets run exited $?: $out"
grep -qxF "Asset folder: $prefix/share/brawler" <<<"$out" || fail "--assets is not used: $out"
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
    out=$(hidden "$prefix/bin/brawler" --headless --frames 30 --data-dir "$tmp/hidden" 2>&1) ||
        fail "without the build and the checkout the game exited $?: $out"
    if grep -qF "pass phrase" <<<"$out"; then fail "without the checkout, no pass phrase: $out"; fi
    out=$(hidden "$prefix/bin/vekdoc" decrypt \
        "$prefix/share/brawler/StreamingAssets/${game_id}UserDetails.xml" 2>&1) ||
        fail "without the checkout vekdoc cannot open the packaged document: $out"
fi
echo "install test: installed, moved and run from $prefix"
