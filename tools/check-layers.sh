#!/usr/bin/env bash
# Layers point down: each folder may include its own headers and those of the folders below it.
#
#   core                     output and log, fatal errors and memory, settings, clocks
#   board                    + core
#   eval                     + board
#   search                   + eval
#   book, testsuite          + search (not each other)
#   driver                   every layer
#   tools                    + every layer (qtool and its commands)
#   tests                    + tools
#
# Every C and C++ file of a folder is checked, in its subfolders too (tests/data, the tests' data,
# is not source). An include is read as the compiler finds it: in double quotes or in angle
# brackets (the source root is on the include path, so <search/search.h> is the search's header),
# with "." and ".." taken out of the path ("core/../search/search.h" is "search/search.h"). An
# angle-bracket include whose path starts with none of these folders is the system's. A quoted
# include names its folder from the source root; tools and tests may also name a file beside them
# without it. A source file (.cpp, .cc, .cxx, .c) is its folder's own: no other folder includes
# one, only its header.
#
# Prints every include that reaches up or sideways, names no folder or takes another folder's
# source file, and exits with status 1 when there is one.
# Usage: tools/check-layers.sh [SOURCE_DIR] (the clone by default).
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
folders="core board eval search book testsuite driver tools tests"

allowed() {
    case "$1" in
    core) echo "core" ;;
    board) echo "core board" ;;
    eval) echo "core board eval" ;;
    search) echo "core board eval search" ;;
    book) echo "core board eval search book" ;;
    testsuite) echo "core board eval search testsuite" ;;
    driver) echo "core board eval search book testsuite driver" ;;
    tools) echo "core board eval search book testsuite driver tools" ;;
    tests) echo "core board eval search book testsuite driver tools tests" ;;
    esac
}

# Sets path to $1 without its "." and ".." parts and empty parts; status 1 when a ".." climbs
# above the start.
normalise() {
    local part
    local -a parts=() split
    IFS=/ read -r -a split <<<"$1"
    for part in "${split[@]}"; do
        case "$part" in
        "" | .) ;;
        ..)
            [ "${#parts[@]}" -gt 0 ] || return 1
            unset 'parts[${#parts[@]}-1]'
            ;;
        *) parts+=("$part") ;;
        esac
    done
    local IFS=/
    path="${parts[*]}"
}

quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
angled='^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>'

wrong=0
checked=0
for layer in $folders; do
    [ -d "$root/$layer" ] || continue
    ok=" $(allowed "$layer") "
    while IFS= read -r file; do
        checked=$((checked + 1))
        name="${file#"$root"/}"
        while IFS=: read -r line text; do
            if [[ $text =~ $quoted ]]; then
                target="${BASH_REMATCH[1]}"
                shown="\"$target\""
                written="$target"
                # A bare name in tools or tests is the file beside the one that includes it.
                if [ "${target#*/}" = "$target" ] && { [ "$layer" = tools ] || [ "$layer" = tests ]; }; then
                    written="$(dirname "$name")/$target"
                fi
                normalise "$written" || path=""
            elif [[ $text =~ $angled ]]; then
                target="${BASH_REMATCH[1]}"
                shown="<$target>"
                normalise "$target" || continue
                [ "${path#*/}" != "$path" ] || continue
                case " $folders " in *" ${path%%/*} "*) ;; *) continue ;; esac
            else
                continue
            fi
            folder="${path%%/*}"
            if [ "$folder" = "$path" ] || [ "${ok#* "$folder" }" = "$ok" ]; then
                fault=1
            else
                case "$path" in
                *.cpp | *.cc | *.cxx | *.c) [ "$folder" = "$layer" ] && fault=0 || fault=1 ;;
                *) fault=0 ;;
                esac
            fi
            if [ "$fault" -eq 1 ]; then
                echo "$name:$line: $layer includes $shown"
                wrong=$((wrong + 1))
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
    done < <(find "$root/$layer" -path "$root/tests/data" -prune -o -type f \
        \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inc' \
        -o -name '*.ipp' -o -name '*.tcc' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' \
        -o -name '*.c' \) -print | LC_ALL=C sort)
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
