#!/usr/bin/env bash
# Checks the Debian packages a package build made (make package): lintian (pedantic) reports no
# error and no warning, each package holds what it should where Debian puts it, and, unpacked
# into a scratch root, the game finds its data there, the tools answer --version, each man page
# formats without a warning and the menu entry and metadata validate.
#   package_test.sh PACKAGE_BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
game=$build/brawler_${version}_${arch}.deb
tools=$build/brawler-tools_${version}_${arch}.deb
for deb in "$game" "$tools"; do [ -f "$deb" ] || fail "no $deb (run make package)"; done

lintian --pedantic --fail-on error,warning "$game" "$tools" >"$tmp/lintian.log" 2>&1 || {
    cat "$tmp/lintian.log" >&2
    fail "lintian reports errors or warnings"
}
[ ! -s "$tmp/lintian.log" ] || {
    echo "package test: lintian's remarks below the warning level:"
    cat "$tmp/lintian.log"
}

# Where each file goes, and that nothing of one package is in the other.
contents() { dpkg-deb --contents "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
contents "$game" >"$tmp/game.list"
contents "$tools" >"$tmp/tools.list"
for f in /usr/games/brawler /usr/share/games/brawler/settings.json \
    /usr/share/games/brawler/scenes/Splash.json /usr/share/games/brawler/scenes/Scene_LS3.json \
    /usr/share/games/brawler/StreamingAssets/LoadText.txt \
    /usr/share/games/brawler/config/cipher-passphrase /usr/share/applications/brawler.desktop \
    /usr/share/icons/hicolor/48x48/apps/brawler.png /usr/share/icons/hicolor/256x256/apps/brawler.png \
    /usr/share/metainfo/com.brawlerstudio.brawler.metainfo.xml /usr/share/man/man6/brawler.6.gz \
    /usr/share/doc/brawler/copyright /usr/share/doc/brawler/changelog.gz; do
    grep -qxF "$f" "$tmp/game.list" || fail "brawler does not hold $f"
done
for t in vekdoc scenecheck promo-server; do
    for f in /usr/bin/$t /usr/share/man/man1/$t.1.gz; do
        grep -qxF "$f" "$tmp/tools.list" || fail "brawler-tools does not hold $f"
    done
done
for f in /usr/share/doc/brawler-tools/copyright /usr/share/doc/brawler-tools/changelog.gz; do
    grep -qxF "$f" "$tmp/tools.list" || fail "brawler-tools does not hold $f"
done
programs=$(grep -E '^/usr/(bin|games)/[^/]+$' "$tmp/game.list")
[ "$programs" = /usr/games/brawler ] || fail "brawler holds other programs than the game: $programs"
if grep -q '^/usr/share/games/' "$tmp/tools.list"; then fail "brawler-tools holds game data"; fi
if grep -qE '^/usr/share/games/brawler/(source|levels)/' "$tmp/game.list"; then
    fail "brawler holds build inputs: $(grep -E '/brawler/(source|levels)/' "$tmp/game.list")"
fi

recommends=$(dpkg-deb --field "$game" Recommends)
grep -q fonts-wqy-microhei <<<"$recommends" || fail "brawler does not recommend the CJK font"
depends=$(dpkg-deb --field "$game" Depends)
for d in libc6 libsdl2 libbullet fonts-dejavu-core; do
    grep -q "$d" <<<"$depends" || fail "brawler does not depend on $d: $depends"
done

mkdir "$tmp/root" "$tmp/work" "$tmp/home"
dpkg-deb --extract "$game" "$tmp/root"
dpkg-deb --extract "$tools" "$tmp/root"
root=$tmp/root

# Stripped (the symbols are in the -dbgsym packages) and hardened (relro, bind now, PIE).
for exe in usr/games/brawler usr/bin/vekdoc usr/bin/scenecheck usr/bin/promo-server; do
    sections=$(readelf --section-headers --wide "$root/$exe")
    if grep -qE '\.(symtab|debug_info)' <<<"$sections"; then fail "$exe is not stripped"; fi
    grep -q GNU_RELRO <(readelf --program-headers --wide "$root/$exe") || fail "$exe: no relro"
    grep -qE 'BIND_NOW|FLAGS_1.*NOW' <(readelf --dynamic "$root/$exe") || fail "$exe: no bind now"
    grep -q 'DYN (Position-Independent' <(readelf --file-header "$root/$exe") || fail "$exe: no PIE"
done

# A clean environment in a folder of its own.
run() { (cd "$tmp/work" && env -i HOME="$tmp/home" PATH=/usr/bin:/bin "$@"); }

out=$(run "$root/usr/games/brawler" --headless --frames 30 --data-dir "$tmp/data" --seed 1 2>&1) ||
    fail "the unpacked game exited $?: $out"
grep -qxF "Asset folder: $root/usr/share/games/brawler" <<<"$out" ||
    fail "the unpacked game does not use its packaged data: $out"
grep -qF "Scene loaded:" <<<"$out" || fail "no scene loaded: $out"
if grep -qF "pass phrase" <<<"$out"; then fail "the packaged game has no pass phrase: $out"; fi

for program in usr/games/brawler usr/bin/vekdoc usr/bin/scenecheck usr/bin/promo-server; do
    name=${program##*/}
    out=$(run "$root/$program" --version 2>&1) || fail "$name --version exited $?: $out"
    [ "$(head -n1 <<<"$out")" = "$name $version" ] || fail "$name --version: $out"
    grep -qF "License MIT" <<<"$out" || fail "$name --version names no licence: $out"
    out=$(run "$root/$program" --help 2>&1) || fail "$name --help exited $?: $out"
    grep -q "^Usage: $name " <<<"$out" || fail "$name --help: no usage line naming $name: $out"
    grep -q "^Report bugs to: " <<<"$out" || fail "$name --help: no line for reporting bugs"
done
out=$(run "$root/usr/bin/scenecheck" 2>&1) || fail "the unpacked scenecheck exited $?: $out"

for page in man6/brawler.6 man1/vekdoc.1 man1/scenecheck.1 man1/promo-server.1; do
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$root/usr/share/man/$page.gz" \
        2>&1 >"$tmp/page.txt") || fail "man -l $page failed: $warnings"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    grep -q "REPORTING BUGS" "$tmp/page.txt" || fail "$page has no REPORTING BUGS section"
done
grep -qF /usr/share/games/brawler <(MANWIDTH=80 man -l "$root/usr/share/man/man6/brawler.6.gz") ||
    fail "brawler.6 does not name the data folder"

desktop-file-validate "$root/usr/share/applications/brawler.desktop" ||
    fail "desktop-file-validate rejects the menu entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.brawlerstudio.brawler.metainfo.xml" \
    >"$tmp/appstream.log" 2>&1 || {
    cat "$tmp/appstream.log" >&2
    fail "appstreamcli rejects the metadata"
}

# Away from its data, the game looks beside itself and then in /usr/share/games/brawler: where
# that is not installed, it says in one line where it looked and exits 1.
if [ -e /usr/share/games/brawler/settings.json ]; then
    echo "package test: the game is installed on this machine; the copy without data is not tried"
else
    cp "$root/usr/games/brawler" "$tmp/work/brawler"
    set +e
    out=$(run ./brawler --headless --frames 1 --data-dir "$tmp/data" 2>&1)
    code=$?
    set -e
    [ "$code" = 1 ] || fail "a game without its data exited $code: $out"
    [ "$(wc -l <<<"$out")" = 1 ] || fail "the error is not one line: $out"
    grep -qF /usr/share/games/brawler <<<"$out" || fail "the error does not name the data folder: $out"
fi

size() { du -k "$1" | cut -f1; }
echo "package test: brawler $(size "$game") KiB (installed $(dpkg-deb --field "$game" Installed-Size) KiB)," \
    "brawler-tools $(size "$tools") KiB (installed $(dpkg-deb --field "$tools" Installed-Size) KiB)"
