#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine, and nothing when it is already there.
set -eu
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v make >/dev/null 2>&1 || need="$need make"
[ -e /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
# The endgame tables are read with the Gaviota probing library; zlib comes with it.
[ -e /usr/include/gtb-probe.h ] || need="$need libgaviotatb-dev"
# Debian's 3-piece tables in two more compressions, compared in the tests when present.
[ -e /usr/share/gaviotatb ] || need="$need gaviotatb"
[ -e /usr/include/zlib.h ] || need="$need zlib1g-dev"
# Debian's PolyGlot makes the Polyglot opening books the tests read.
[ -x /usr/games/polyglot ] || need="$need polyglot"
# make fuzz builds with clang and its libFuzzer runtime.
command -v clang++ >/dev/null 2>&1 || need="$need clang"
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    [ "$(uname -m)" != x86_64 ] || need="$need libclang-rt-dev"
if [ -n "$need" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    $SUDO apt-get install -y $need
fi
