#!/usr/bin/env bash
# The search's fingerprint: the node count of ENGINE's bench (its last line, "nodes N time_ms T
# nps R") must be the count of the newest "Bench: N" in the history of the clone, newest commit
# first. A shallow clone in which no commit carries one fetches the rest of its history first.
#
# Exit status 0 when the counts are the same, 1 when they differ, 2 when they cannot be compared
# (the bench fails or prints no count, the folder is no git clone, no commit names a count).
# Usage: tools/check-bench.sh ENGINE [CLONE] (the clone of this script by default).
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: tools/check-bench.sh ENGINE [CLONE]" >&2
    exit 2
fi
engine="$1"
clone="${2:-$(cd "$(dirname "$0")/.." && pwd)}"
pattern='\bBench: [0-9]+'

if ! git -C "$clone" rev-parse --verify -q HEAD >/dev/null; then
    echo "check-bench: $clone is no git clone with a commit; the bench count to hold is in its history" >&2
    exit 2
fi

# The newest commit whose message names a count.
newest_bench_commit() {
    git -C "$clone" log -n 1 -E --grep="$pattern" --format=%H
}

commit=$(newest_bench_commit)
if [ -z "$commit" ] && [ "$(git -C "$clone" rev-parse --is-shallow-repository)" = true ]; then
    echo "check-bench: no \"Bench: N\" in the shallow history; fetching the rest of it"
    if ! git -C "$clone" fetch -q --unshallow; then
        echo "check-bench: no \"Bench: N\" in the history of this shallow clone, and the rest of it could not be fetched (git fetch --unshallow)" >&2
        exit 2
    fi
    commit=$(newest_bench_commit)
fi
if [ -z "$commit" ]; then
    echo "check-bench: no commit in the history names a \"Bench: N\"" >&2
    exit 2
fi
expected=$(git -C "$clone" show -s --format=%B "$commit" | grep -o -E "$pattern" | head -n 1)
expected="${expected#Bench: }"

last=$("$engine" bench | tail -n 1)
status=${PIPESTATUS[0]}
read -r word nodes _ <<<"$last"
if [ "$status" -ne 0 ] || [ "$word" != nodes ] || ! [[ $nodes =~ ^[0-9]+$ ]]; then
    echo "check-bench: \"$engine bench\" gave no node count (exit status $status, last line \"$last\")" >&2
    exit 2
fi
echo "$last"

named="$(git -C "$clone" show -s --format='%h "%s"' "$commit")"
if [ "$nodes" != "$expected" ]; then
    echo "check-bench: the bench searches $nodes nodes, but the newest \"Bench: N\" says $expected (commit $named); a commit that changes the count says \"Bench: $nodes\""
    exit 1
fi
echo "check-bench: $nodes nodes, as the newest \"Bench: N\" says (commit $named)"
