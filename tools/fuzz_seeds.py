#!/usr/bin/env python3
"""Seed corpora for the fuzz targets: the committed seeds of tests/fuzz/corpus, and inputs made
from the tests' EPD files and, when it is there, the larger collection in ../shared/data.

usage: fuzz_seeds.py OUTPUT_FOLDER   (writes OUTPUT_FOLDER/TARGET/...; existing files stay)
"""
import hashlib
import os
import random
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(os.path.dirname(ROOT), "shared", "data")
# Lines taken from each EPD file for each target: enough variety, small enough to start fast.
LINES_PER_FILE = 40
# PGN seeds are cut to this size: a few games each.
PGN_SEED_BYTES = 4096


def epd_files():
    folders = [os.path.join(ROOT, "tests", "data"), SHARED, os.path.join(SHARED, "epd")]
    files = []
    for folder in folders:
        if os.path.isdir(folder):
            files += sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".epd"))
    return files


def epd_lines(path):
    with open(path, "rb") as f:
        lines = [l.rstrip(b"\r\n") for l in f if l.strip() and not l.startswith(b"*")]
    rng = random.Random(path)
    return rng.sample(lines, min(len(lines), LINES_PER_FILE))


def fen_of(line):
    return b" ".join(line.split()[:4])


def solution_words(line):
    for op in (b"bm ", b"am "):
        at = line.find(op)
        if at >= 0:
            return line[at + 3:].split(b";")[0].split()
    return []


def save(folder, data):
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    committed = os.path.join(ROOT, "tests", "fuzz", "corpus")
    for target in sorted(os.listdir(committed)):
        for name in os.listdir(os.path.join(committed, target)):
            os.makedirs(os.path.join(out, target), exist_ok=True)
            shutil.copy(os.path.join(committed, target, name), os.path.join(out, target, name))
    for path in epd_files():
        lines = epd_lines(path)
        for line in lines:
            fen = fen_of(line)
            moves = solution_words(line)
            save(os.path.join(out, "fen"), line)
            save(os.path.join(out, "move"), b"\n".join([fen] + moves) + b"\n")
            save(os.path.join(out, "uci"),
                 b"position fen " + fen + b" 0 1\ngo depth 4\nisready\n")
            save(os.path.join(out, "winboard"),
                 b"new\nforce\nsetboard " + fen + b"\n" + b"".join(m + b"\n" for m in moves[:1]) +
                 b"go\n")
            save(os.path.join(out, "console"), b"setboard " + fen + b"\nbest 2\ngo\n")
        save(os.path.join(out, "epd"), b"\n".join(lines[:10]) + b"\n")
    pgn_seeds(out)


def pgn_seeds(out):
    """Small PGN files as they are, and the first few kilobytes of each large collection."""
    for sub in ("tricky", "collections"):
        folder = os.path.join(SHARED, "pgn", sub)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read(PGN_SEED_BYTES + 1)
            if len(data) > PGN_SEED_BYTES:
                data = data[:PGN_SEED_BYTES]
                data = data[:data.rfind(b"\n") + 1]
            save(os.path.join(out, "pgn"), data)


if __name__ == "__main__":
    main()
