#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need when they are missing.
#
#   tools/install-deps.sh [engine|test|fuzz]
#
# engine: what make run needs; test: what make release and make test need as well; fuzz: what
# make fuzz needs as well; without an argument, all of them. make runs it before every configure,
# so it looks only at files and commands and says nothing when everything is there; apt-get
# (update, then install) runs only for something missing, and the packages are named first.
# It never waits for a password: as root it runs apt-get, otherwise `sudo -n`, which fails at once
# where sudo would ask for one. What cannot be installed is named with the command that would
# install it, and the exit status is still 0 so that make goes on and builds what it can (an
# engine without endgame tables, no tests); it is 1 only when cmake, the compiler or make is
# missing, without which nothing builds.
set -u

what=${1:-all}
case $what in
engine | test | fuzz | all) ;;
*)
    echo "usage: tools/install-deps.sh [engine|test|fuzz]" >&2
    exit 2
    ;;
esac

missing=""  # package names
required="" # those of them without which nothing builds
reasons=""  # one line per package: what it is for
need() {    # need PACKAGE "what it is for" [required]
    missing="$missing $1"
    reasons="$reasons    $1: $2"$'\n'
    if [ "${3:-}" = required ]; then required="$required $1"; fi
}
check() {
    missing="" required="" reasons=""
    command -v cmake >/dev/null 2>&1 || need cmake "the build" required
    command -v g++ >/dev/null 2>&1 || need g++ "the compiler" required
    command -v make >/dev/null 2>&1 || need make "the build" required
    # The endgame tables are read with the Gaviota probing library (and zlib); without them the
    # engine is built without tables.
    [ -e /usr/include/gtb-probe.h ] || need libgaviotatb-dev "the endgame tables' probing library"
    [ -e /usr/include/zlib.h ] || need zlib1g-dev "zlib, which the tables' library reads with"
    # The Syzygy tables are read with Debian's libfathom; without it the engine has no Syzygy.
    [ -e /usr/include/tbprobe.h ] || need libfathom-dev "the Syzygy tables' probing library"
    if [ "$what" = test ] || [ "$what" = all ]; then
        [ -e /usr/include/gtest/gtest.h ] || need libgtest-dev "GoogleTest, which the tests are written in"
        # Debian's 3-piece tables in two more compressions, compared in the tests when present.
        [ -e /usr/share/gaviotatb ] || need gaviotatb "Debian's 3-piece endgame tables, compared in the tests"
        # Debian's PolyGlot makes the Polyglot opening books the tests read.
        [ -x /usr/games/polyglot ] || need polyglot "PolyGlot, which makes the tests' Polyglot books"
        # Debian's stockfish is the referee of the end-game tests: they play the won endings
        # against its defence (and are skipped with a one-line note when it is absent).
        [ -x /usr/games/stockfish ] || need stockfish "the defending side of the end-game tests"
        # Debian's fathom gives the Syzygy tables' answers on the command line, as the tests'
        # reference.
        [ -x /usr/games/fathom ] || need fathom "the Syzygy tables' command-line probe, the tests' referee"
    fi
    if [ "$what" = fuzz ] || [ "$what" = all ]; then
        # make fuzz builds with clang and its libFuzzer runtime, and makes its seeds with python3.
        command -v clang++ >/dev/null 2>&1 || need clang "the fuzz build's compiler"
        [ "$HOSTTYPE" != x86_64 ] ||
            compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
            need libclang-rt-dev "clang's libFuzzer runtime"
        command -v python3 >/dev/null 2>&1 || need python3 "the fuzz seeds and runs"
    fi
}

check
[ -n "$missing" ] || exit 0

as=""
if [ "$(id -u)" -eq 0 ]; then
    as="root"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as="sudo"
fi
if [ -z "$as" ]; then
    printf 'install-deps: missing, and not installed (neither root nor a sudo without password):\n%s' "$reasons" >&2
    echo "install-deps: as root: apt-get install$missing" >&2
elif ! command -v apt-get >/dev/null 2>&1; then
    printf 'install-deps: missing, and no apt-get to install them with:\n%s' "$reasons" >&2
else
    printf 'install-deps: installing%s:\n%s' "$missing" "$reasons"
    apt() {
        if [ "$as" = sudo ]; then
            sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 "$@" </dev/null
        else
            env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 "$@" </dev/null
        fi
    }
    apt update || echo "install-deps: apt-get update failed; installing from the lists there are" >&2
    if ! apt install -y $missing; then
        # One package the archive does not have stops the others: take them one by one.
        for package in $missing; do
            apt install -y "$package" || true
        done
    fi
    check
    [ -z "$missing" ] || printf 'install-deps: still missing after apt-get install:\n%s' "$reasons" >&2
fi
if [ -n "$required" ]; then
    echo "install-deps: nothing can be built without$required" >&2
    exit 1
fi
exit 0
