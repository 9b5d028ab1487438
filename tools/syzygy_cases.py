#!/usr/bin/env python3
"""Prints the rows of tests/test_syzygy.cpp's table of positions against Debian's fathom.

For every material of the Syzygy folder's win/draw/loss tables and each side to move it places the
pieces at random (a fixed seed, so the table comes out the same each time) until the position is
legal, has moves and no capture (so that the answer comes from the table itself) and, where the material allows it, is no draw; then an en-passant pair: a
position whose result the en-passant capture changes, with and without its en-passant square.
Each row holds fathom's WDL and DTZ for the position:

    python3 tools/syzygy_cases.py tests/data/syzygy [/usr/games/fathom]
"""

import os
import random
import re
import subprocess
import sys

FILES = "abcdefgh"
WDL_NAMES = {
    "Win": "SYZYGY_WIN",
    "Cursed Win": "SYZYGY_CURSED_WIN",
    "Draw": "SYZYGY_DRAW",
    "Blessed Loss": "SYZYGY_BLESSED_LOSS",
    "Loss": "SYZYGY_LOSS",
}


def attacks(board, square, piece):
    """The squares a piece (a FEN letter) on square attacks."""
    f, r = square % 8, square // 8
    kind = piece.lower()
    out = []

    def step(df, dr):
        nf, nr = f + df, r + dr
        if 0 <= nf < 8 and 0 <= nr < 8:
            out.append(nr * 8 + nf)

    def slide(df, dr):
        nf, nr = f + df, r + dr
        while 0 <= nf < 8 and 0 <= nr < 8:
            out.append(nr * 8 + nf)
            if board[nr * 8 + nf]:
                break
            nf, nr = nf + df, nr + dr

    if kind == "k":
        for df in (-1, 0, 1):
            for dr in (-1, 0, 1):
                if df or dr:
                    step(df, dr)
    elif kind == "n":
        for df, dr in ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)):
            step(df, dr)
    elif kind == "p":
        dr = 1 if piece.isupper() else -1
        step(-1, dr)
        step(1, dr)
    else:
        lines = []
        if kind in "rq":
            lines += [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if kind in "bq":
            lines += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for df, dr in lines:
            slide(df, dr)
    return out


def in_check(board, white):
    king = board.index("K" if white else "k")
    for s, p in enumerate(board):
        if p and p.isupper() != white and king in attacks(board, s, p):
            return True
    return False


def has_capture(board, white):
    for s, p in enumerate(board):
        if p and p.isupper() == white:
            for t in attacks(board, s, p):
                if board[t] and board[t].isupper() != white and board[t] not in "Kk":
                    return True
    return False


def fen_of(board, white, ep="-"):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board[r * 8 + f]
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w " if white else " b ") + "- " + ep + " 0 1"


def probe(fathom, folder, fen):
    """Fathom's WDL and DTZ for the position, or None when it lists no moves (mate, stalemate)."""
    out = subprocess.run([fathom, "--path=" + folder, fen], capture_output=True, text=True,
                         check=True).stdout
    field = lambda name: re.search(r'\[%s "([^"]*)"\]' % name, out).group(1)
    if not (field("WinningMoves") or field("DrawingMoves") or field("LosingMoves")):
        return None
    return field("WDL"), int(field("DTZ"))


def place(rng, pieces):
    board = [""] * 64
    for p in pieces:
        while True:
            s = rng.randrange(64)
            if not board[s] and not (p in "Pp" and (s < 8 or s >= 56)):
                board[s] = p
                break
    return board


def material_case(rng, fathom, folder, material, white):
    strong, weak = material.split("v")
    pieces = list(strong) + [p.lower() for p in weak]
    best = None
    for _ in range(300):
        board = place(rng, pieces)
        if in_check(board, not white) or has_capture(board, white):
            continue
        fen = fen_of(board, white)
        answer = probe(fathom, folder, fen)
        if answer is None:
            continue
        if answer[0] != "Draw":
            return fen, answer
        best = best or (fen, answer)
    return best


def en_passant_case(rng, fathom, folder):
    """A white pawn beside a black one that has just moved two squares, where taking it en passant
    changes the result."""
    for _ in range(2000):
        f = rng.randrange(8)
        side = rng.choice([d for d in (-1, 1) if 0 <= f + d < 8])
        board = [""] * 64
        board[4 * 8 + f] = "p"
        board[4 * 8 + f + side] = "P"
        free = [s for s in range(64) if not board[s] and s not in (5 * 8 + f, 6 * 8 + f)]
        wk, bk = rng.sample(free, 2)
        board[wk], board[bk] = "K", "k"
        if bk in attacks(board, wk, "K") or in_check(board, False) or in_check(board, True):
            continue
        with_ep = fen_of(board, True, FILES[f] + "6")
        without = fen_of(board, True)
        a, b = probe(fathom, folder, with_ep), probe(fathom, folder, without)
        if a and b and a[0] != b[0]:
            return [(with_ep, a), (without, b)]
    raise SystemExit("no en-passant position found")


def main():
    folder = sys.argv[1]
    fathom = sys.argv[2] if len(sys.argv) > 2 else "/usr/games/fathom"
    rng = random.Random(28)
    materials = sorted(n[:-5] for n in os.listdir(folder) if n.endswith(".rtbw"))
    materials.sort(key=len)
    rows = []
    for material in materials:
        for white in (True, False):
            rows.append(material_case(rng, fathom, folder, material, white))
    rows += en_passant_case(rng, fathom, folder)
    for fen, (wdl, dtz) in rows:
        print('        {"%s", %s, %d},' % (fen, WDL_NAMES[wdl], dtz))


if __name__ == "__main__":
    main()
