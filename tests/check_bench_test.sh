#!/usr/bin/env bash
# The bench check holds an engine's bench count against the newest "Bench: N" of a clone's history,
# in a small history made here: the newest count wins over an older one, also where it stands in
# the middle of a line; a count that differs fails; a shallow clone whose last commits name none
# fetches the rest; what cannot be compared (no count in the history, a history that cannot be
# fetched, a bench that fails, no clone) fails with its own status.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../tools/check-bench.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The folder without a clone must not be taken for part of one around it.
export GIT_CEILING_DIRECTORIES="$work"

git_in() {
    git -C "$1" -c user.name=Tester -c user.email=tester@example.invalid -c init.defaultBranch=main \
        "${@:2}"
}
commit() {
    echo "$2" >>"$1/file"
    git_in "$1" add file
    git_in "$1" commit -q -m "$2"
}

# The engine stands in for quillon: "bench" prints a line and then the count of FAKE_NODES.
cat >"$work/engine" <<'EOF'
#!/usr/bin/env bash
[ "$1" = bench ] || exit 3
[ -n "${FAKE_NODES:-}" ] || { echo "no bench here"; exit 1; }
echo "position 1 nodes 5"
echo "nodes $FAKE_NODES time_ms 10 nps 100"
EOF
chmod +x "$work/engine"

mkdir "$work/full" "$work/none" "$work/plain"
git_in "$work/full" init -q
commit "$work/full" "Search: a first count

Bench: 111"
commit "$work/full" "Evaluation: a second one

No functional change for the console. Bench: 222 (the pawn cache's new key)"
commit "$work/full" "Tools: the newest commit names no count"
commit "$work/full" "README: nor does this one"
git_in "$work/none" init -q
commit "$work/none" "A history without a count"
git clone -q --depth 1 "file://$work/full" "$work/shallow"
git clone -q --depth 1 "file://$work/full" "$work/cut-off"
git_in "$work/cut-off" remote set-url origin "$work/gone"

fail=0
# clone  nodes  expected status  text the output must hold
while IFS='|' read -r clone nodes want text; do
    out=$(FAKE_NODES="$nodes" "$check" "$work/engine" "$work/$clone" 2>&1)
    status=$?
    if [ "$status" -ne "$want" ] || [[ $out != *"$text"* ]]; then
        printf '%s with %s nodes: expected status %s and "%s", got %s:\n%s\n' "$clone" \
            "${nodes:-no}" "$want" "$text" "$status" "$out"
        fail=1
    fi
done <<'EOF'
full|222|0|222 nodes, as the newest "Bench: N" says
full|111|1|searches 111 nodes, but the newest "Bench: N" says 222
full|2220|1|searches 2220 nodes, but the newest "Bench: N" says 222
full||2|gave no node count
shallow|222|0|222 nodes, as the newest "Bench: N" says
cut-off|222|2|could not be fetched
none|222|2|no commit in the history names a "Bench: N"
plain|222|2|no git clone
EOF
if [ "$(git -C "$work/shallow" rev-parse --is-shallow-repository)" != false ]; then
    echo "the shallow clone should have fetched the rest of its history"
    fail=1
fi
exit $fail
