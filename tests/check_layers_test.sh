#!/usr/bin/env bash
# The layer check finds every include that reaches up, sideways or without a folder in a small
# tree of sample headers (tests/data/layers), names file and line, and fails; its clean tree
# passes.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../tools/check-layers.sh"
expected='board/sample.h:6: board includes "driver/options.h"
board/sample.h:7: board includes "eval/eval.h"
board/sample.h:8: board includes "tables.h"
search/sample.h:4: search includes "book/book.h"
testsuite/sample.h:4: testsuite includes "book/book.h"
check-layers: 5 include(s) against the layers in 4 files'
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
sed -i -e '/driver\/options.h/d' -e '/eval\/eval.h"/d' -e '/"tables.h"/d' "$clean/board/sample.h"
sed -i '/book\/book.h/d' "$clean/search/sample.h" "$clean/testsuite/sample.h"
if ! "$check" "$clean" >/dev/null; then
    echo "the sample tree without its wrong includes should pass"
    "$check" "$clean"
    fail=1
fi
exit $fail
