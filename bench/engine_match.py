#!/usr/bin/env python3
"""Plays matches between Xiangqi engines and reports the score and the Elo difference.

Engines speak UCI (hanvel-engine, fairy-stockfish) or xboard (sjaakii); a greedy player is
built in. Every game is refereed by hanvel-referee, which keeps the true match state by the
game's own rules: a captured king wins, the eighth chasing move or check in a row loses, forty
moves without a capture draw. A side left without a move that keeps its king loses (unless a
quiet move would reach the forty-move draw), since any move it made would lose the king.

Colours alternate: every opening is played twice, each engine red once. Each engine of a
game runs pinned to a core of its own (taskset), games run side by side with --concurrency.

  bench/engine_match.py --bin build/bin --a hanvel --b fairy-stockfish --games 100 \
      --movetime 500 --concurrency 3 --cores 2-7 --log /tmp/match.log

Two builds of our engine play each other with --bin-b (engine b's binaries; the referee and
engine a come from --bin):

  bench/engine_match.py --bin build/bin --bin-b /tmp/old/bin --a hanvel --b hanvel --games 100 \
      --movetime 100 --concurrency 2 --cores 10-13

Engine names: hanvel, hanvel-startkind (hidden variant: the standard search with its hidden-
piece knowledge removed), fairy-stockfish, sjaakii, greedy. Options "name=value" for hanvel
go after a colon: hanvel:Level=4.
"""

import argparse
import math
import os
import queue
import random
import subprocess
import sys
import threading
import time

# A few dozen openings, two to four plies from the start, in a0-i9 notation.
OPENINGS = [
    "h2e2 h9g7", "h2e2 b9c7", "h2e2 h7e7", "h2e2 b7e7", "b2e2 h9g7", "b2e2 b9c7",
    "c3c4 g6g5", "c3c4 b9c7", "g3g4 c6c5", "g3g4 h9g7", "c0e2 h9g7", "g0e2 b9c7",
    "c0e2 b7e7", "c0e2 c6c5", "h0g2 h9g7", "h0g2 c6c5", "h0g2 b9c7", "b0c2 b9c7",
    "b0c2 h9g7", "h2d2 h9g7", "b2f2 b9c7", "h2g2 h9g7", "a0a1 h9g7", "h2e2 h9g7 h0g2 i9h9",
    "h2e2 h9g7 h0g2 g6g5", "h2e2 b9c7 h0g2 a9b9", "h2e2 h7e7 h0g2 h9g7",
    "c3c4 g6g5 b0c2 h9g7", "h2e2 h9g7 h0g2 c6c5", "b0c2 c6c5 c3c4 b9c7",
    "h2e2 b7e7 h0g2 b9c7", "g3g4 g6g5 h0g2 h9g7",
]
MAX_PLIES = 400


def to_one_based(move):
    """a0-i9 to the 1-10 ranks fairy-stockfish writes."""
    return "%s%d%s%d" % (move[0], int(move[1]) + 1, move[2], int(move[3]) + 1)


def from_one_based(move):
    # "b10c8" -> "b9c7"
    i = 1
    while move[i].isdigit():
        i += 1
    return "%s%d%s%d" % (move[0], int(move[1:i]) - 1, move[i], int(move[i + 1:]) - 1)


class Process:
    def __init__(self, argv, core):
        if core is not None:
            argv = ["taskset", "-c", str(core)] + argv
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.p.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, text):
        self.p.stdin.write(text + "\n")
        self.p.stdin.flush()

    def expect(self, prefix, timeout):
        end = time.time() + timeout
        while True:
            left = end - time.time()
            if left <= 0:
                raise TimeoutError("no '%s' in time" % prefix)
            line = self.lines.get(timeout=left)
            if line is None:
                raise EOFError("engine ended")
            if line.startswith(prefix):
                return line

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=2)
        except Exception:
            self.p.kill()


class Referee:
    def __init__(self, binary):
        self.p = Process([binary], None)

    def ask(self, text):
        self.p.send(text)
        line = self.p.expect("", 30)
        if line.startswith("error"):
            raise RuntimeError(line)
        return line.split()

    def close(self):
        self.p.close()


class UciPlayer:
    def __init__(self, argv, core, options, one_based=False, hidden=False):
        self.proc = Process(argv, core)
        self.one_based = one_based
        self.hidden = hidden
        self.proc.send("uci")
        self.proc.expect("uciok", 10)
        for name, value in options:
            self.proc.send("setoption name %s value %s" % (name, value))

    def new_game(self):
        self.proc.send("ucinewgame")
        self.proc.send("isready")
        self.proc.expect("readyok", 10)

    def move(self, start_fen, tokens, movetime_ms, referee, clock=None):
        moves = tokens if self.hidden else [t[:4] for t in tokens]
        if self.one_based:
            moves = [to_one_based(m) for m in moves]
        pos = "position startpos" if start_fen is None else "position fen " + start_fen
        if moves:
            pos += " moves " + " ".join(moves)
        self.proc.send(pos)
        if clock:
            self.proc.send("go wtime %d btime %d winc %d binc %d" %
                           (clock["w"], clock["b"], clock["inc"], clock["inc"]))
            line = self.proc.expect("bestmove", max(clock["w"], clock["b"]) / 1000.0 + 10)
        else:
            self.proc.send("go movetime %d" % movetime_ms)
            line = self.proc.expect("bestmove", movetime_ms / 1000.0 * 10 + 10)
        best = line.split()[1]
        if best in ("(none)", "0000", "resign"):
            return None
        return from_one_based(best) if self.one_based else best

    def close(self):
        self.proc.close()


class XboardPlayer:
    """sjaakii over the xboard protocol: the game is set up again from its moves each time."""

    def __init__(self, argv, core):
        self.proc = Process(argv, core)
        self.proc.send("xboard")
        self.proc.send("protover 2")
        self.proc.expect("feature done=1", 10)

    def new_game(self):
        pass

    def move(self, start_fen, tokens, movetime_ms, referee, clock=None):
        self.proc.send("new")
        self.proc.send("variant xiangqi")
        self.proc.send("force")
        self.proc.send("st %g" % (movetime_ms / 1000.0))
        if start_fen is not None:
            self.proc.send("setboard " + start_fen)
        for t in tokens:
            self.proc.send(t[:4])
        self.proc.send("go")
        line = self.proc.expect("move ", movetime_ms / 1000.0 * 10 + 10)
        return line.split()[1]

    def close(self):
        self.proc.close()


VALUES = {"p": 1, "a": 2, "b": 2, "n": 4, "c": 4.5, "r": 9, "k": 100, "x": 3}


class GreedyPlayer:
    """Takes the most valuable capture (a face-down victim counts as an average piece), else a
    random move."""

    def __init__(self, seed):
        self.random = random.Random(seed)

    def new_game(self):
        pass

    def move(self, start_fen, tokens, movetime_ms, referee, clock=None):
        moves = [m.split(":") for m in referee.ask("moves")[1:]]
        if not moves:
            return None
        captures = [(VALUES[v], m) for m, v in moves if v != "-"]
        if captures:
            top = max(c[0] for c in captures)
            return self.random.choice([m for v, m in captures if v == top])
        return self.random.choice(moves)[0]

    def close(self):
        pass


def make_player(player, args, core, hidden, seed, bin_dir=None):
    name, _, opts = player.partition(":")
    options = [tuple(o.split("=", 1)) for o in opts.split(",") if o]
    if name in ("hanvel", "hanvel-startkind"):
        base = [("Variant", "hidden" if hidden else "standard")]
        if name == "hanvel-startkind":
            base.append(("FaceDownModel", "startkind"))
        return UciPlayer([os.path.join(bin_dir or args.bin, "hanvel-engine")], core, base + options,
                         hidden=hidden)
    if name == "fairy-stockfish":
        return UciPlayer(["/usr/games/fairy-stockfish"], core,
                         [("UCI_Variant", "xiangqi"), ("Threads", "1"), ("Hash", "32")] + options,
                         one_based=True)
    if name == "sjaakii":
        return XboardPlayer(["/usr/games/sjaakii"], core)
    if name == "greedy":
        return GreedyPlayer(seed)
    raise SystemExit("unknown engine " + name)


def play_game(args, game, cores):
    """One game; returns (score of engine a, reason, plies)."""
    hidden = args.variant == "hidden"
    opening = OPENINGS[(game // 2) % len(OPENINGS)].split() if not hidden else []
    a_red = game % 2 == 0
    referee = Referee(os.path.join(args.bin, "hanvel-referee"))
    players = {}
    try:
        pa = make_player(args.a, args, cores[0], hidden, game * 2 + 1)
        pb = make_player(args.b, args, cores[1], hidden, game * 2 + 2, args.bin_b)
        players = {"w": pa if a_red else pb, "b": pb if a_red else pa}
        for p in players.values():
            p.new_game()
        referee.ask("new hidden %d" % (1000 + game // 2) if hidden else "new standard")
        tokens = []
        # With --clock each side has a clock (milliseconds) that runs while it thinks and
        # gains the increment after each move; a side whose clock runs out loses.
        clock = {"w": args.clock, "b": args.clock, "inc": args.inc} if args.clock else None
        for m in opening:
            r = referee.ask("move " + m)
            assert r[1] == "continue", (m, r)
            tokens.append(r[3])
        red_score, reason = None, None
        while red_score is None:
            st = referee.ask("status")
            tomove, legal, quietdraw = st[2], int(st[4]), st[6] == "1"
            if legal == 0:
                red_score, reason = (0.5, "draw-40") if quietdraw else \
                    ((0.0 if tomove == "w" else 1.0), "no-move")
                break
            if len(tokens) >= MAX_PLIES:
                red_score, reason = 0.5, "ply-cap"
                break
            mover = players[tomove]
            started = time.monotonic()
            try:
                move = mover.move(None, tokens, args.movetime, referee, clock)
            except (TimeoutError, EOFError) as e:
                move, reason = None, "failure:" + str(e)
            if clock:
                clock[tomove] -= int((time.monotonic() - started) * 1000)
                if clock[tomove] < 0:
                    red_score, reason = (0.0 if tomove == "w" else 1.0), "time"
                    break
                clock[tomove] += args.inc
            r = referee.ask("move " + move) if move else ["result", "illegal", "token", "-"]
            result = r[1]
            if result == "continue":
                tokens.append(r[3])
                continue
            mover_red = tomove == "w"
            if result == "draw":
                red_score, reason = 0.5, "draw-40"
            elif result == "king-captured":
                red_score, reason = (1.0 if mover_red else 0.0), "king-captured"
            elif result in ("lost-chase", "lost-king-chase"):
                red_score, reason = (0.0 if mover_red else 1.0), result
            else:
                red_score = 0.0 if mover_red else 1.0
                reason = reason or ("illegal:" + (move or "none"))
        score = red_score if a_red else 1.0 - red_score
        if args.moves:
            reason += " moves " + " ".join(tokens)
        return score, reason, len(tokens), a_red
    finally:
        for p in set(players.values()):
            p.close()
        referee.close()


def elo(score, n, scores):
    """Elo difference and its 95 % error bar from per-game scores."""
    p = min(max(score / n, 1e-3), 1 - 1e-3)
    mean = sum(scores) / n
    var = sum((s - mean) ** 2 for s in scores) / max(n - 1, 1)
    stderr = math.sqrt(var / n)
    diff = -400 * math.log10(1 / p - 1)
    slope = 400 / (math.log(10) * p * (1 - p))
    return diff, 1.96 * stderr * slope


def parse_cores(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out += list(range(int(lo), int(hi or lo) + 1))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default="build/bin")
    ap.add_argument("--bin-b", default=None,
                    help="another folder of binaries for engine b (A/B of two builds)")
    ap.add_argument("--a", default="hanvel")
    ap.add_argument("--b", default="fairy-stockfish")
    ap.add_argument("--variant", choices=["standard", "hidden"], default="standard")
    ap.add_argument("--games", type=int, default=100)
    ap.add_argument("--movetime", type=int, default=500, help="milliseconds a move")
    ap.add_argument("--clock", type=int, default=0,
                    help="milliseconds on each side's clock instead of a time a move (UCI engines)")
    ap.add_argument("--inc", type=int, default=0, help="with --clock: milliseconds added a move")
    ap.add_argument("--concurrency", type=int, default=1)
    ap.add_argument("--cores", default=None, help="cores to pin engines to, two per game: 2-7")
    ap.add_argument("--log", default=None)
    ap.add_argument("--moves", action="store_true", help="log each game's moves")
    args = ap.parse_args()

    cores = parse_cores(args.cores) if args.cores else []
    log = open(args.log, "a") if args.log else sys.stdout
    lock = threading.Lock()
    results = []
    next_game = [0]

    def worker(slot):
        mine = (cores[2 * slot], cores[2 * slot + 1]) if len(cores) >= 2 * (slot + 1) else (None, None)
        while True:
            with lock:
                game = next_game[0]
                if game >= args.games:
                    return
                next_game[0] += 1
            try:
                score, reason, plies, a_red = play_game(args, game, mine)
            except Exception as e:  # a broken game is reported, not counted
                with lock:
                    print("game %d error %r" % (game, e), file=log, flush=True)
                continue
            with lock:
                results.append(score)
                total = sum(results)
                print("game %d a=%s %s score %.1f (%s, %d plies) total %.1f/%d" %
                      (game, "red" if a_red else "black", args.a, score, reason, plies, total,
                       len(results)), file=log, flush=True)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(args.concurrency)]
    start = time.time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    n = len(results)
    if n == 0:
        print("no games finished", file=log)
        return 1
    total = sum(results)
    wins, draws = results.count(1.0), results.count(0.5)
    diff, err = elo(total, n, results)
    control = ("%d+%d ms clock" % (args.clock, args.inc)) if args.clock else \
        ("%d ms a move" % args.movetime)
    print("%s vs %s (%s, %s): %d games, +%d =%d -%d, score %.1f%%, Elo %+.0f +/- %.0f, "
          "%.0f s" % (args.a, args.b, args.variant, control, n, wins, draws, n - wins - draws,
                      100.0 * total / n, diff, err, time.time() - start), file=log, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
