#!/usr/bin/env bash
# The layer check finds every include that reaches up, sideways, without a folder or into another
# folder's source file in a small tree of sample files (tests/data/layers): quoted and in angle
# brackets, with "." and ".." in the path, in subfolders, in .hpp and .inc files, and in tools and
# tests. It names file and line, and fails; the same tree without the lines marked "// wrong"
# passes.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../tools/check-layers.sh"
expected='core/dotted.h:5: core includes "core/../search/search.h"
core/dotted.h:6: core includes "core/../../core/clock.h"
board/moves.hpp:4: board includes "search/search.h"
board/sample.h:6: board includes "driver/options.h"
board/sample.h:7: board includes "eval/eval.h"
board/sample.h:8: board includes "tables.h"
board/steps.inc:3: board includes "eval/eval.h"
eval/angle.h:7: eval includes <search/search.h>
eval/angle.h:8: eval includes <./book/book.h>
search/detail/nested.h:5: search includes "book/book.h"
search/sample.h:4: search includes "book/book.h"
testsuite/sample.h:4: testsuite includes "book/book.h"
driver/sample.h:7: driver includes "search/root.cpp"
driver/sample.h:8: driver includes "tools/qtool.h"
driver/sample.h:9: driver includes "tests/e2e.h"
tools/sample.cpp:7: tools includes "tests/e2e.h"
tools/sample.cpp:8: tools includes "search/root.cpp"
tests/sample.cpp:7: tests includes "board/move.cpp"
tests/sample.cpp:8: tests includes "../board/fen.cpp"
check-layers: 19 include(s) against the layers in 11 files'
out=$("$check" "$here/data/layers")
status=$?
fail=0
if [ "$status" -ne 1 ]; then
    echo "expected status 1 for the sample tree, got $status"
    fail=1
fi
if [ "$out" != "$expected" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$out"
    fail=1
fi
# The same tree without its wrong includes passes.
clean=$(mktemp -d)
trap 'rm -rf "$clean"' EXIT
cp -r "$here/data/layers/." "$clean/"
find "$clean" -type f -exec sed -i '/\/\/ wrong$/d' {} +
if ! "$check" "$clean" >/dev/null; then
    echo "the sample tree without its wrong includes should pass"
    "$check" "$clean"
    fail=1
fi
exit $fail
