#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every manual page in the source: `mandoc -T lint -W warning` says nothing about it, and no text
# line is over 80 bytes. Where the installs put the pages is the install test's.
#
#   man_pages_test.sh PAGE-DIRECTORY
set -uo pipefail
pages=$1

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
    # Of mandoc's style notes, a text line over 80 bytes is one that man(1) and lintian show too.
    long=$(mandoc -T lint -W style "$page" 2>&1 | grep -F 'input text line longer than 80 bytes')
    [ -z "$long" ] || { fail "${page##*/} has text lines over 80 bytes:"; printf '%s\n' "$long" >&2; }
done

if [ $failures -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "${#sources[@]} manual pages: lint clean"
