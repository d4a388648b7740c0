#!/usr/bin/env python3
"""Builds the perft oracle table tests/data/perft_legal.tsv with an independent engine.

Positions come from random play from the start position; each gets the engine's perft
count at depth 3 or 4. The engine (fairy-stockfish, Debian package `fairy-stockfish`) is a
development tool only: the tests read the stored table and never run it.

    scripts/make_perft_table.py [--engine /usr/games/fairy-stockfish] [--seed 2]
        [--depth3 240] [--depth4 60] [--out tests/data/perft_legal.tsv]
"""

import argparse
import random
import subprocess


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name UCI_Variant value xiangqi")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine exited")
            line = line.strip()
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def perft(self, moves, depth):
        self.position(moves)
        self.send(f"go perft {depth}")
        lines = self.wait_for("Nodes searched:")
        divide = [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]
        return int(lines[-1].split(":")[1]), divide

    def position(self, moves):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))

    def fen(self, moves):
        self.position(moves)
        self.send("d")
        for line in self.wait_for("Checkers:"):
            if line.startswith("Fen: "):
                return line[5:]
        raise RuntimeError("no FEN")

    def close(self):
        self.send("quit")
        self.proc.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--engine", default="/usr/games/fairy-stockfish")
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--depth3", type=int, default=240)
    ap.add_argument("--depth4", type=int, default=60)
    ap.add_argument("--out", default="tests/data/perft_legal.tsv")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    engine = Engine(args.engine)
    rows = []
    seen = set()
    wanted = [3] * args.depth3 + [4] * args.depth4
    while len(rows) < len(wanted):
        depth = wanted[len(rows)]
        moves = []
        for _ in range(rng.randint(4, 120)):
            _, legal = engine.perft(moves, 1)
            if not legal:
                break
            moves.append(rng.choice(legal))
        fen = engine.fen(moves)
        if fen in seen:
            continue
        seen.add(fen)
        nodes, _ = engine.perft(moves, depth)
        rows.append((fen, depth, nodes))
    engine.close()

    with open(args.out, "w") as out:
        out.write("# fen\tdepth\tnodes  (legal moves; produced by scripts/make_perft_table.py)\n")
        for fen, depth, nodes in rows:
            out.write(f"{fen}\t{depth}\t{nodes}\n")


if __name__ == "__main__":
    main()
