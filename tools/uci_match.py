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
import math
import os
import random
import subprocess
import sys
import tempfile
import threading
import queue
import time


class Engine:
    """A UCI engine."""

    def __init__(self, command, name, cwd=None, options=()):
        self.name = name
        self.options = list(options)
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
        for option in self.options:
            name, _, value = option.partition("=")
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.expect("readyok", 10)

    def new_game(self, opening, base_ms, inc_ms):
        self.send("ucinewgame")
        self.send("isready")
        self.expect("readyok", 10)

    pondered = None  # the moves of the position the engine ponders on, None when it does not
    ponder_move = None  # the reply the engine expects after its last move
    ponder_hits = 0
    ponder_misses = 0

    def think(self, opening, moves, wtime, btime, inc_ms, own_ms):
        """The engine's move in this position, or None when it does not answer in time."""
        if self.pondered is not None:
            hit = self.pondered == moves
            self.pondered = None
            if hit:
                self.ponder_hits += 1
                self.send("ponderhit")
                return self._best_move(own_ms)
            self.ponder_misses += 1
            self.send("stop")
            if self._best_move(own_ms) is None:
                return None
        self.send("position fen %s%s" % (opening, " moves " + " ".join(moves) if moves else ""))
        self.send("go wtime %d btime %d winc %d binc %d" % (wtime, btime, inc_ms, inc_ms))
        return self._best_move(own_ms)

    def _best_move(self, own_ms):
        line, _ = self.expect("bestmove", own_ms / 1000 + 30)
        if line is None:
            return None
        words = line.split()
        self.ponder_move = words[3] if len(words) > 3 and words[2] == "ponder" else None
        return words[1]

    def ponder(self, opening, moves, wtime, btime, inc_ms):
        """Starts a ponder search on the expected reply, as a GUI with pondering on does."""
        if not self.ponder_move:
            return
        self.pondered = moves + [self.ponder_move]
        self.send("position fen %s moves %s" % (opening, " ".join(self.pondered)))
        self.send("go ponder wtime %d btime %d winc %d binc %d" % (wtime, btime, inc_ms, inc_ms))

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


class XboardEngine(Engine):
    """An engine that speaks the xboard protocol, such as fairymax, set up through edit mode.

    Edit mode gives castling rights to every king and rook on its first square and knows no
    en-passant square, so only openings with White to move, all four rights and no en-passant
    square are given to it (main() picks them so)."""

    def start(self):
        self.send("xboard")
        self.send("protover 2")
        # The feature list ends with done=1 (or the engine is old and sends none).
        self.expect("feature done=1", 5)
        self.send("easy")
        self.ping()

    def ping(self):
        self.send("ping 1")
        if self.expect("pong", 10)[0] is None:
            raise RuntimeError(self.name + " does not answer ping")

    def new_game(self, opening, base_ms, inc_ms):
        self.send("new")
        self.send("force")
        self.send("easy")
        self.send("nopost")
        self.send("level 0 %d:%02d %g" % (base_ms // 60000, base_ms // 1000 % 60, inc_ms / 1000))
        # "new" lifts a depth limit, so the options (commands such as "sd 2") follow it.
        for option in self.options:
            self.send(option)
        board, side = opening.split()[:2]
        self.send("edit")
        self.send("#")
        for colour in "wb":
            if colour == "b":
                self.send("c")
            rank = 8
            for row in board.split("/"):
                file = 0
                for c in row:
                    if c.isdigit():
                        file += int(c)
                        continue
                    if (c.isupper()) == (colour == "w"):
                        self.send("%s%s%d" % (c.upper(), "abcdefgh"[file], rank))
                    file += 1
                rank -= 1
        self.send(".")
        self.seen = 0
        self.black_to_move = side == "b"
        self.ping()

    def think(self, opening, moves, wtime, btime, inc_ms, own_ms):
        self.send("force")
        for m in moves[self.seen:]:
            self.send(m)
        mine, theirs = (btime, wtime) if (len(moves) % 2 == 1) != self.black_to_move else \
            (wtime, btime)
        self.send("time %d" % (mine // 10))
        self.send("otim %d" % (theirs // 10))
        self.send("go")
        line, _ = self.expect("move ", own_ms / 1000 + 30)
        self.send("force")
        if line is None:
            return None
        move = line.split()[1]
        self.seen = len(moves) + 1
        return move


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


def play_game(white, black, referee, opening, base_ms, inc_ms, stats, max_plies, ponderer=None):
    for e in (white, black):
        e.new_game(opening, base_ms, inc_ms)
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
        wtime, btime = clocks[white], clocks[black]
        started = time.monotonic()
        move = side.think(opening, moves, wtime, btime, inc_ms, clocks[side])
        used = int((time.monotonic() - started) * 1000)
        if move is None:
            stats[side.name]["failures"].append("no best move")
            return ("0-1" if side is white else "1-0"), side.name + " stopped answering", moves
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
        if side is ponderer and legal:
            side.ponder(opening, moves, clocks[white], clocks[black], inc_ms)
        side, other = other, side


def elo_text(score, games, wins, draws):
    """The Elo difference the score stands for, with the error of its 95 % interval.

    The error comes from the spread of the game results (wins, draws, losses) around the mean
    score, carried through the logistic curve. Where the interval reaches a score of none or all
    of the points, only its other end is a finite difference, and that bound is given instead."""
    if games == 0:
        return "no games"
    mean = score / games
    losses = games - wins - draws
    variance = (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * mean ** 2) / games
    margin = 1.96 * math.sqrt(variance / games)

    def elo(p):
        return -400 * math.log10(1 / p - 1)

    if mean <= 0 or mean >= 1:
        # The same bound as a score half a game away from the end.
        edge = 0.5 / games
        return "Elo %s %.0f" % ("<" if mean <= 0 else ">", elo(edge if mean <= 0 else 1 - edge))
    low, high = mean - margin, mean + margin
    if high >= 1:
        return "Elo %+.0f, at least %+.0f" % (elo(mean), elo(low))
    if low <= 0:
        return "Elo %+.0f, at most %+.0f" % (elo(mean), elo(high))
    return "Elo %+.0f +- %.0f" % (elo(mean), (elo(high) - elo(low)) / 2)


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
    parser.add_argument("--engine-option", action="append", default=[], metavar="NAME=VALUE",
                        help="a UCI option for Quillon, e.g. 'Play level=5' (repeatable)")
    parser.add_argument("--opponent-option", action="append", default=[], metavar="OPTION",
                        help="NAME=VALUE for a UCI opponent, a command line for an xboard one")
    parser.add_argument("--opponent-protocol", choices=("uci", "xboard"), default="uci")
    parser.add_argument("--opponent-name", help="the opponent's name in the game lines")
    parser.add_argument("--ponder", action="store_true",
                        help="Quillon ponders on its expected reply (go ponder, ponderhit, stop)")
    args = parser.parse_args()

    base_ms, inc_ms = parse_tc(args.tc)
    with open(args.openings) as f:
        openings = [" ".join(l.split()[:4]) + " 0 1" for l in f if l.strip()]
    if args.opponent_protocol == "xboard":
        openings = [o for o in openings if o.split()[1:4] == ["w", "KQkq", "-"]]
    random.seed(args.seed)
    chosen = random.sample(openings, (args.games + 1) // 2)

    # The engines run in a scratch directory of their own, where they may write their files.
    work = tempfile.mkdtemp(prefix="uci_match.")
    engine = Engine([os.path.abspath(args.engine)], "quillon", work,
                    args.engine_option + (["Ponder=true"] if args.ponder else []))
    kind = XboardEngine if args.opponent_protocol == "xboard" else Engine
    opponent = kind(args.opponent.split(), args.opponent_name or os.path.basename(
        args.opponent.split()[0]), work, args.opponent_option)
    referee = Referee(args.referee)
    for e in (engine, opponent):
        e.start()
    stats = {e.name: {"times": [], "first": [], "first_of_game": 0, "failures": []}
             for e in (engine, opponent)}
    score = 0.0
    wins = draws = 0
    for g in range(args.games):
        opening = chosen[g // 2]
        white, black = (engine, opponent) if g % 2 == 0 else (opponent, engine)
        result, reason, moves = play_game(white, black, referee, opening, base_ms, inc_ms, stats,
                                          args.max_plies, engine if args.ponder else None)
        if engine.pondered is not None:
            # The game ended on the opponent's move: the ponder search still owes its best move.
            engine.send("stop")
            engine.pondered = None
            if engine._best_move(10000) is None:
                stats[engine.name]["failures"].append("no best move after stop")
        points = {"1-0": 1.0, "0-1": 0.0}.get(result, 0.5)
        own = points if white is engine else 1.0 - points
        score += own
        wins += own == 1.0
        draws += own == 0.5
        print("game %2d  %-8s - %-8s %-7s %-28s %3d plies  first move %4d ms  %s" %
              (g + 1, white.name, black.name, result, reason, len(moves),
               stats[engine.name]["first_of_game"], opening), flush=True)
    print("quillon scored %.1f of %d" % (score, args.games))
    if args.ponder:
        print("ponder hits %d, misses %d" % (engine.ponder_hits, engine.ponder_misses))
    print(elo_text(score, args.games, wins, draws))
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
