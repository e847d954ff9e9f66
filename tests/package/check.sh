#!/usr/bin/env bash
# The Debian package as a desk gets it: built from this build folder into a
# temporary folder, then held to Debian's own checks (lintian: no error, no
# warning), its manual pages rendered without a warning in both languages and
# naming every option the programs' --help names, its menu entry validated,
# its stripped programs answering --help and hardened as Debian's own
# (hardening-check), and its README installed.
# Usage: check.sh BUILD_DIR. Exits 77 (skipped) where the tools are missing.
set -euo pipefail
build=$(cd "$1" && pwd)

for tool in cpack lintian desktop-file-validate man dpkg-deb dpkg-shlibdeps hardening-check; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAILED: cpack"
    exit 1
fi
deb=$(ls "$tmp"/out/velmora_*.deb)
echo "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KB)"

# lintian: every error and warning fails; the informational tags are shown.
lintian --display-info --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges' >"$tmp/lintian.txt" || true
cat "$tmp/lintian.txt"
if grep -qE '^[EW]: ' "$tmp/lintian.txt"; then
    fail "lintian reports errors or warnings"
fi

dpkg-deb -x "$deb" "$tmp/root"
usr="$tmp/root/usr"

# The manual pages, each rendered as man shows it, every groff warning on.
for page in man1/velmora.1.gz man1/velmora-newdb.1.gz zh_CN/man1/velmora.1.gz zh_CN/man1/velmora-newdb.1.gz; do
    file="$usr/share/man/$page"
    if [ ! -f "$file" ]; then
        fail "no manual page $page"
        continue
    fi
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$file" >"$tmp/page.txt" 2>"$tmp/page.err" ||
        [ -s "$tmp/page.err" ] || [ ! -s "$tmp/page.txt" ]; then
        cat "$tmp/page.err"
        fail "manual page $page does not render cleanly"
    fi
    # Every option the program's --help names is described in its page.
    program=$(basename "$page" .1.gz)
    help=$("$usr/bin/$program" --help)
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$file" 2>/dev/null)
    for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        grep -qF -- "$option" <<<"$text" || fail "$page does not name $option"
    done
done
echo "manual pages rendered: $(find "$usr/share/man" -name '*.gz' | wc -l)"

# The menu entry: valid, and starting the program in the user's data folder.
entry="$usr/share/applications/velmora.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
grep -qx 'Exec=velmora --user-data' "$entry" || fail "the menu entry does not start velmora --user-data"

# Stripped, the programs still run; an answer that cannot be written fails.
for program in velmora velmora-newdb; do
    for option in --help --version; do
        "$usr/bin/$program" $option >/dev/null || fail "$program $option"
        if "$usr/bin/$program" $option >/dev/full 2>/dev/null; then
            fail "$program $option >/dev/full exits 0"
        fi
    done
done

# Hardened as Debian's own programs: stack protector, fortified functions,
# PIE, read-only relocations bound at start. Not control-flow protection:
# Debian 12 builds none of its programs with it (its start files lack the
# mark), and hardening-check fails every one of them there.
for program in velmora velmora-newdb; do
    if ! hardening-check --nocfprotection "$usr/bin/$program" >"$tmp/hardening.txt" 2>&1; then
        cat "$tmp/hardening.txt"
        fail "hardening-check $program"
    fi
done
echo "hardening-check passed: velmora velmora-newdb"

# The README, for whoever installs the package and the clerk at the desk.
[ -f "$usr/share/doc/velmora/README.md" ] || [ -f "$usr/share/doc/velmora/README.md.gz" ] ||
    fail "no README in /usr/share/doc/velmora"

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "package checks passed"
