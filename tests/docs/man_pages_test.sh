#!/usr/bin/env bash
# Every manual page in the source: `mandoc -T lint -W warning` says nothing about it, and
# `cmake --install` of the build puts it, unchanged, where `man` then finds it by its name.
#
#   man_pages_test.sh PAGE-DIRECTORY BUILD-DIRECTORY
set -uo pipefail
pages=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

command -v mandoc >/dev/null || { echo "FAIL: mandoc is not installed (Debian package mandoc)" >&2; exit 1; }

shopt -s nullglob
sources=("$pages"/*.[1-9])
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no manual pages in $pages" >&2; exit 1; }

for page in "${sources[@]}"; do
    # Any message at all, warnings included, is a fault of the page.
    if ! messages=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$messages" ]; then
        fail "mandoc -T lint -W warning ${page##*/}:"
        printf '%s\n' "$messages" >&2
    fi
done

if ! cmake --install "$build" --prefix "$work/prefix" >"$work/report" 2>&1; then
    fail "cmake --install ended with an error:"
    cat "$work/report" >&2
fi
for page in "${sources[@]}"; do
    name=${page##*/}
    installed="$work/prefix/share/man/man${name##*.}/$name"
    if ! cmp -s "$page" "$installed"; then
        fail "cmake --install did not put $name at ${installed#"$work/prefix/"}"
        continue
    fi
    # man-db, where it is installed, finds the page by its name in the installed tree.
    if command -v man >/dev/null; then
        found=$(MANPATH= man -M "$work/prefix/share/man" -w "${name%.*}" 2>&1)
        [ "$found" = "$installed" ] ||
            fail "man -M PREFIX/share/man -w ${name%.*} gave '$found', not the installed page"
    fi
done

if [ $failures -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "${#sources[@]} manual pages: lint clean and installed"
