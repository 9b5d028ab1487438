#!/usr/bin/env bash
# The set-up that make run and make test do on a fresh machine.
#
#   build_setup_test.sh makefile SOURCE
#       make run and make test install what is missing before they configure and show what the
#       build lacks after it (the Makefile in a scratch folder, with stand-ins for cmake, ctest
#       and tools/install-deps.sh); tools/install-deps.sh does nothing when nothing is missing.
#   build_setup_test.sh packages SOURCE CMAKE
#       tools/install-deps.sh and the configure with packages missing: they are hidden in a
#       private mount namespace (an overlay with whiteouts on /usr; nothing outside it changes),
#       and apt-get, sudo and id are stand-ins that record what they are asked. Needs root and
#       overlay mounts; skipped (status 77) where they cannot be had.
set -u
mode=$1
src=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
unset MAKEFLAGS MFLAGS MAKELEVEL

expect_same() { # expect_same WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf '%s\nexpected:\n%s\ngot:\n%s\n' "$1" "$2" "$3"
        fail=1
    fi
}
expect_grep() { # expect_grep WHAT PATTERN TEXT
    if ! grep -q -E -- "$2" <<<"$3"; then
        printf '%s: no line matches %s in:\n%s\n' "$1" "$2" "$3"
        fail=1
    fi
}
expect_no_grep() { # expect_no_grep WHAT PATTERN TEXT
    if grep -q -E -- "$2" <<<"$3"; then
        printf '%s: a line matches %s in:\n%s\n' "$1" "$2" "$3"
        fail=1
    fi
}

# Stand-ins for apt-get, sudo and id that write what they are asked to $CALLS. FAKE_UID is the
# user id that id -u gives; FAKE_SUDO is "none" (no password needed) or "password" (sudo -n
# refuses, sudo without -n would wait for one); FAKE_APT_FAIL names a package the archive lacks.
fakes=$scratch/fakes
mkdir -p "$fakes"
cat >"$fakes/id" <<'EOF'
#!/bin/bash
if [ "$1" = -u ]; then echo "$FAKE_UID"; else exec /usr/bin/id "$@"; fi
EOF
cat >"$fakes/sudo" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$CALLS"
if [ "$1" != -n ]; then echo "sudo: waiting for a password" >>"$CALLS"; exit 1; fi
shift
if [ "$FAKE_SUDO" = password ]; then echo "sudo: a password is required" >&2; exit 1; fi
exec "$@"
EOF
cat >"$fakes/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$CALLS"
if [ -n "${FAKE_APT_FAIL:-}" ] && [[ " $* " == *" $FAKE_APT_FAIL "* ]]; then
    echo "E: Unable to locate package $FAKE_APT_FAIL" >&2
    exit 100
fi
exit 0
EOF
chmod +x "$fakes"/*
calls=$scratch/calls
# deps [VAR=VALUE...] -- ARGS: tools/install-deps.sh ARGS with the stand-ins first on the PATH
# (and the files of $hidden hidden); its output (both streams) in $out, its status in $status
# and the stand-ins' calls in $log.
hidden=""
deps() {
    local vars=() in=()
    while [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    if [ -n "$hidden" ]; then in=("$helper" "$hidden"); fi
    : >"$calls"
    out=$("${in[@]}" env PATH="$fakes:$PATH" CALLS="$calls" FAKE_UID=1000 FAKE_SUDO=password \
        "${vars[@]}" bash "$src/tools/install-deps.sh" "$@" 2>&1 </dev/null)
    status=$?
    log=$(cat "$calls")
}

if [ "$mode" = makefile ]; then
    # Nothing missing: not a word, no sudo, no apt-get (make runs it before every configure).
    # Never apt-get or a sudo that could wait, whatever is missing here.
    for what in engine test; do
        deps -- $what
        expect_no_grep "install-deps.sh $what as a user: calls" "^apt-get|waiting" "$log"
        if [ -z "$out" ]; then
            expect_same "install-deps.sh $what with nothing missing: calls" "" "$log"
            expect_same "install-deps.sh $what with nothing missing: status" 0 "$status"
        fi
    done
    deps -- nonsense
    expect_same "install-deps.sh with an unknown group: status" 2 "$status"

    # The Makefile with stand-ins that say what they do, in the order they are done. The
    # configure finds the tables library and GoogleTest missing and writes the notes.
    work=$scratch/tree
    mkdir -p "$work/tools" "$work/bin"
    cp "$src/Makefile" "$work/"
    printf '#!/bin/bash\necho "install-deps $1"\n' >"$work/tools/install-deps.sh"
    cat >"$work/bin/cmake" <<'EOF'
#!/bin/bash
if [ "$1" = -S ]; then
    echo "configure $4"
    mkdir -p "$4"
    echo "note: $4 without tables" >"$4/build-notes.txt"
    echo "note: $4 without tests" >"$4/build-notes-tests.txt"
elif [ "$1" = --build ]; then
    echo "build $2"
    printf '#!/bin/sh\necho "engine started"\n' >"$2/quillon"
    chmod +x "$2/quillon"
fi
EOF
    printf '#!/bin/bash\necho "ctest $(basename "$PWD")"\n' >"$work/bin/ctest"
    chmod +x "$work/bin/"*
    got=$(cd "$work" && make -s run JOBS=1 CMAKE="$work/bin/cmake" </dev/null 2>&1)
    expect_same "make run" "install-deps engine
configure build
build build
note: build without tables
engine started" "$got"
    got=$(cd "$work" && make -s test JOBS=1 CMAKE="$work/bin/cmake" CTEST="$work/bin/ctest" 2>&1)
    expect_same "make test" "install-deps test
configure build
build build
note: build without tables
note: build without tests
ctest build
configure build-sanitize
build build-sanitize
note: build-sanitize without tables
note: build-sanitize without tests
ctest build-sanitize" "$got"
    exit $fail
fi

# packages SOURCE CMAKE
cmake=$3
ctest=$(dirname "$cmake")/ctest
helper=$scratch/without.sh
export NAMESPACE_DIRS=$scratch
# without.sh "FILE..." CMD...: CMD in a private mount namespace in which the FILEs (all under
# /usr) are hidden by whiteouts in an overlay on /usr.
cat >"$helper" <<'EOF'
#!/bin/bash
files=$1
shift
exec unshare -m --propagation private bash -c '
set -e
t=$(mktemp -d "$NAMESPACE_DIRS/ns.XXXXXX")
mount -t tmpfs tmpfs "$t"
mkdir "$t/upper" "$t/work"
for f in '"$files"'; do
    r=${f#/usr/}
    mkdir -p "$t/upper/$(dirname "$r")"
    mknod "$t/upper/$r" c 0 0
done
mount -t overlay overlay -o lowerdir=/usr,upperdir="$t/upper",workdir="$t/work" /usr
exec "$@"' bash "$@"
EOF
chmod +x "$helper"
if [ "$(id -u)" -ne 0 ] || ! "$helper" /usr/include/gtb-probe.h test ! -e /usr/include/gtb-probe.h 2>/dev/null ||
    [ ! -e /usr/include/gtb-probe.h ] || [ ! -x /usr/games/stockfish ] || [ ! -e /usr/include/gtest/gtest.h ]; then
    echo "skipped: hiding packages needs root, overlay mounts in a mount namespace, and the packages installed"
    exit 77
fi

tables=/usr/include/gtb-probe.h
hidden="$tables /usr/games/stockfish"

# As root: apt-get update once, then one install of everything missing, named first; what it
# could not install (the stand-in installs nothing) is named again, and make goes on.
deps FAKE_UID=0 -- test
expect_same "as root: status" 0 "$status"
expect_grep "as root: what it installs" "installing libgaviotatb-dev stockfish" "$out"
expect_grep "as root: update" "^apt-get .*update$" "$(sed -n 1p <<<"$log")"
expect_grep "as root: install" "^apt-get .*install -y libgaviotatb-dev stockfish$" "$(sed -n 2p <<<"$log")"
expect_same "as root: calls" 2 "$(wc -l <<<"$log")"
expect_grep "as root: still missing" "still missing" "$out"

# make run needs the tables library, not the tests' referee.
deps FAKE_UID=0 -- engine
expect_grep "make run's group" "^apt-get .*install -y libgaviotatb-dev$" "$log"
expect_no_grep "make run's group" "stockfish" "$log$out"

# A user whose sudo needs no password: everything through sudo -n.
deps FAKE_SUDO=none -- test
expect_same "sudo without password: status" 0 "$status"
expect_grep "sudo without password: install" "^apt-get .*install -y libgaviotatb-dev stockfish$" "$log"
expect_same "sudo without password: every sudo call is sudo -n" \
    "$(grep -c '^sudo' <<<"$log")" "$(grep -c '^sudo -n ' <<<"$log")"
expect_same "sudo without password: sudo calls" 3 "$(grep -c '^sudo' <<<"$log")"

# A user whose sudo asks for a password (and one without sudo at all: the same answer): no
# apt-get, no wait; the missing packages and the command that installs them; status 0.
deps -- test
expect_same "sudo with password: status" 0 "$status"
expect_no_grep "sudo with password: no apt-get, no waiting" "^apt-get|waiting" "$log"
expect_grep "sudo with password: names them" "libgaviotatb-dev: " "$out"
expect_grep "sudo with password: names them" "stockfish: " "$out"
expect_grep "sudo with password: says how" "apt-get install libgaviotatb-dev stockfish" "$out"

# A package the archive lacks does not keep the others out.
deps FAKE_UID=0 FAKE_APT_FAIL=stockfish -- test
expect_grep "one package lacking: the other alone" "^apt-get .*install -y libgaviotatb-dev$" "$log"
expect_same "one package lacking: status" 0 "$status"

# Without cmake nothing can be built: status 1.
cmake_file=$(command -v cmake)
if [[ $cmake_file == /usr/* ]]; then
    hidden="$tables $cmake_file"
    deps -- engine
    expect_same "cmake missing: status" 1 "$status"
    expect_grep "cmake missing: says so" "nothing can be built without cmake" "$out"
fi
hidden=""

# The configure without the tables library and GoogleTest: it goes on, the notes say so, and
# the tests' place is taken by one that fails. Then, with both there, the next configure of the
# same build tree finds them: the engine is built with tables and the notes are gone.
build=$scratch/build
gtest_files="/usr/include/gtest $(ls -d /usr/lib/*/libgtest*.a /usr/lib/*/cmake/GTest 2>/dev/null | tr '\n' ' ')"
tables_files="$tables $(ls /usr/lib/libgaviotatb.* /usr/lib/*/libgaviotatb.* 2>/dev/null | tr '\n' ' ')"
configure_log=$("$helper" "$tables_files $gtest_files" "$cmake" -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release 2>&1)
expect_same "configure without the packages: status" 0 "$?"
expect_grep "configure without the packages: tables note" \
    "^\*\*\* Built WITHOUT endgame tables: the Gaviota probing library \(libgaviotatb-dev\) was not found" \
    "$(cat "$build/build-notes.txt" 2>&1)"
expect_grep "configure without the packages: tests note" "^\*\*\* The tests were NOT built: .*libgtest-dev" \
    "$(cat "$build/build-notes-tests.txt" 2>&1)"
expect_no_grep "configure without the packages: no tables in the engine" "QUILLON_HAVE_GTB" \
    "$(cat "$build/CMakeFiles/quillon_core.dir/flags.make")"
expect_grep "configure without the packages: a test that fails in place of the tests" "TestsBuilt" \
    "$(cd "$build" && "$ctest" -N)"
configure_log=$("$cmake" -S "$src" -B "$build" 2>&1)
expect_same "configure again with the packages: status" 0 "$?"
[ ! -e "$build/build-notes.txt" ] && [ ! -e "$build/build-notes-tests.txt" ] ||
    { echo "configure again with the packages: a note is left"; fail=1; }
expect_grep "configure again with the packages: tables in the engine" "QUILLON_HAVE_GTB=1" \
    "$(cat "$build/CMakeFiles/quillon_core.dir/flags.make")"
expect_grep "configure again with the packages: the tests are built" "quillon_tests" \
    "$("$cmake" --build "$build" --target help)"
expect_no_grep "configure again with the packages: no failing stand-in" "TestsBuilt" "$(cd "$build" && "$ctest" -N)"
# And the tables library removed again: its cached path is not taken for it.
configure_log=$("$helper" "$tables_files" "$cmake" -S "$src" -B "$build" 2>&1)
expect_grep "configure with the library removed: tables note" "^\*\*\* Built WITHOUT endgame tables" \
    "$(cat "$build/build-notes.txt" 2>&1)"
expect_no_grep "configure with the library removed: no tables in the engine" "QUILLON_HAVE_GTB" \
    "$(cat "$build/CMakeFiles/quillon_core.dir/flags.make")"
exit $fail
