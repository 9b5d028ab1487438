#!/usr/bin/env python3
"""A small UCI match between two engines, the way match runners play one.

Every game is sent as "ucinewgame", "position fen OPENING moves ..." and "go wtime/btime/winc/binc";
each opening is played twice with colours reversed. A separate Stockfish process is the referee:
every best move must be among its "go perft 1" moves, and it tells mate, stalemate, repetition,
the fifty-move rule and a long game's end (adjudicated as a draw).

    tools/uci_match.py --engine build/quillon --opponent /usr/games/toga2 --games 12 --tc 10+0.1

It prints one line per game and, per engine, the time its moves took (mean, largest, and the
largest first searched move of a game), and exits with status 1 if an engine sent an illegal move,
lost on time or stopped answering.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import threading
import queue
import time


class Engine:
    def __init__(self, command, name, cwd=None):
        self.name = name
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=cwd)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def expect(self, prefix, timeout):
        """The first line starting with prefix, with the lines before it; None on timeout or exit."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, seen
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None, seen
            if line is None:
                return None, seen
            seen.append(line)
            if line.startswith(prefix):
                return line, seen

    def start(self):
        self.send("uci")
        if self.expect("uciok", 10)[0] is None:
            raise RuntimeError(self.name + " does not answer uci")
        self.send("isready")
        self.expect("readyok", 10)

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


class Referee:
    """Stockfish as the judge of legality and of the game's end."""

    def __init__(self, command):
        self.engine = Engine([command], "referee")
        self.engine.start()

    def look(self, fen, moves):
        e = self.engine
        e.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
        e.send("d")
        line, seen = e.expect("Checkers:", 10)
        board_fen = next(l[5:] for l in seen if l.startswith("Fen: "))
        in_check = line.strip() != "Checkers:"
        e.send("go perft 1")
        _, seen = e.expect("Nodes searched", 30)
        legal = {l.split(":")[0] for l in seen if ":" in l and not l.startswith("Nodes")}
        return board_fen, in_check, legal


def parse_tc(text):
    base, _, inc = text.partition("+")
    return int(float(base) * 1000), int(float(inc or 0) * 1000)


def play_game(white, black, referee, opening, base_ms, inc_ms, stats, max_plies):
    for e in (white, black):
        e.send("ucinewgame")
        e.send("isready")
        e.expect("readyok", 10)
    clocks = {white: base_ms, black: base_ms}
    moves = []
    seen_positions = {}
    first_move = {white: True, black: True}
    fen, in_check, legal = referee.look(opening, moves)
    side = white if opening.split()[1] == "w" else black
    other = black if side is white else white
    while True:
        if not legal:
            if in_check:
                return ("0-1" if side is white else "1-0"), "mate", moves
            return "1/2-1/2", "stalemate", moves
        key = " ".join(fen.split()[:4])
        seen_positions[key] = seen_positions.get(key, 0) + 1
        if seen_positions[key] >= 3:
            return "1/2-1/2", "repetition", moves
        if int(fen.split()[4]) >= 100:
            return "1/2-1/2", "fifty moves", moves
        if len(moves) >= max_plies:
            return "1/2-1/2", "adjudicated after %d plies" % max_plies, moves
        side.send("position fen %s%s" % (opening, " moves " + " ".join(moves) if moves else ""))
        wtime, btime = clocks[white], clocks[black]
        started = time.monotonic()
        side.send("go wtime %d btime %d winc %d binc %d" % (wtime, btime, inc_ms, inc_ms))
        line, _ = side.expect("bestmove", clocks[side] / 1000 + 30)
        used = int((time.monotonic() - started) * 1000)
        if line is None:
            stats[side.name]["failures"].append("no best move")
            return ("0-1" if side is white else "1-0"), side.name + " stopped answering", moves
        move = line.split()[1]
        stats[side.name]["times"].append(used)
        if first_move[side]:
            stats[side.name]["first"].append(used)
            stats[side.name]["first_of_game"] = used
            first_move[side] = False
        clocks[side] -= used
        if clocks[side] < 0:
            stats[side.name]["failures"].append("lost on time")
            return ("0-1" if side is white else "1-0"), side.name + " lost on time", moves
        clocks[side] += inc_ms
        if move not in legal:
            stats[side.name]["failures"].append("illegal move %s after %s" % (move, moves))
            return ("0-1" if side is white else "1-0"), side.name + " illegal " + move, moves
        moves.append(move)
        fen, in_check, legal = referee.look(opening, moves)
        side, other = other, side


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", default=os.path.join(here, "..", "build", "quillon"))
    parser.add_argument("--opponent", default="/usr/games/toga2")
    parser.add_argument("--referee", default="/usr/games/stockfish")
    parser.add_argument("--openings",
                        default=os.path.join(here, "..", "..", "shared", "data", "openings",
                                             "2moves_v1.epd"))
    parser.add_argument("--games", type=int, default=12)
    parser.add_argument("--tc", default="10+0.1", help="seconds+increment")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-plies", type=int, default=300)
    args = parser.parse_args()

    base_ms, inc_ms = parse_tc(args.tc)
    with open(args.openings) as f:
        openings = [" ".join(l.split()[:4]) + " 0 1" for l in f if l.strip()]
    random.seed(args.seed)
    chosen = random.sample(openings, (args.games + 1) // 2)

    # The engines run in a scratch directory of their own, where they may write their files.
    work = tempfile.mkdtemp(prefix="uci_match.")
    engine = Engine([os.path.abspath(args.engine)], "quillon", work)
    opponent = Engine([args.opponent], os.path.basename(args.opponent), work)
    referee = Referee(args.referee)
    for e in (engine, opponent):
        e.start()
    stats = {e.name: {"times": [], "first": [], "first_of_game": 0, "failures": []}
             for e in (engine, opponent)}
    score = 0.0
    for g in range(args.games):
        opening = chosen[g // 2]
        white, black = (engine, opponent) if g % 2 == 0 else (opponent, engine)
        result, reason, moves = play_game(white, black, referee, opening, base_ms, inc_ms, stats,
                                          args.max_plies)
        points = {"1-0": 1.0, "0-1": 0.0}.get(result, 0.5)
        score += points if white is engine else 1.0 - points
        print("game %2d  %-8s - %-8s %-7s %-28s %3d plies  first move %4d ms  %s" %
              (g + 1, white.name, black.name, result, reason, len(moves),
               stats[engine.name]["first_of_game"], opening), flush=True)
    print("quillon scored %.1f of %d" % (score, args.games))
    bad = False
    for name, s in stats.items():
        t = s["times"] or [0]
        print("%-8s moves %4d  mean %5d ms  largest %5d ms  largest first move %5d ms" %
              (name, len(s["times"]), sum(t) // len(t), max(t), max(s["first"] or [0])))
        for failure in s["failures"]:
            print("  %s: %s" % (name, failure))
            bad = True
    for e in (engine, opponent, referee.engine):
        e.quit()
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
