#!/usr/bin/env bash
# Layers point down: each folder may include its own headers and those of the folders below it.
#
#   core                     output and log, fatal errors and memory, settings, clocks
#   board                    + core
#   eval                     + board
#   search                   + eval
#   book, testsuite          + search (not each other)
#   driver                   everything
#
# Prints every include that reaches up or sideways, or names no folder, and exits with status 1
# when there is one. Usage: tools/check-layers.sh [SOURCE_DIR] (the clone by default).
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

allowed() {
    case "$1" in
    core) echo "core" ;;
    board) echo "core board" ;;
    eval) echo "core board eval" ;;
    search) echo "core board eval search" ;;
    book) echo "core board eval search book" ;;
    testsuite) echo "core board eval search testsuite" ;;
    driver) echo "core board eval search book testsuite driver" ;;
    esac
}

wrong=0
checked=0
for layer in core board eval search book testsuite driver; do
    [ -d "$root/$layer" ] || continue
    ok=" $(allowed "$layer") "
    for file in "$root/$layer"/*.h "$root/$layer"/*.cpp; do
        [ -e "$file" ] || continue
        checked=$((checked + 1))
        # Quoted includes only: the system's headers stand in angle brackets.
        while IFS=: read -r line text; do
            target=$(printf '%s\n' "$text" | sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p')
            [ -n "$target" ] || continue
            folder="${target%%/*}"
            if [ "$folder" = "$target" ] || [ "${ok#* "$folder" }" = "$ok" ]; then
                echo "${file#"$root"/}:$line: $layer includes \"$target\""
                wrong=$((wrong + 1))
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
    done
done

if [ "$checked" -eq 0 ]; then
    echo "check-layers: no sources under $root" >&2
    exit 2
fi
if [ "$wrong" -ne 0 ]; then
    echo "check-layers: $wrong include(s) against the layers in $checked files"
    exit 1
fi
echo "check-layers: $checked files, every include points down"
