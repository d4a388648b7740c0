#!/usr/bin/env python3
"""Search speed side by side: hanvel-engine and fairy-stockfish each search the same
positions to the same depth with `go depth N`, one thread, pinned to one core; prints the
nodes, time and nodes a second of each, and the totals.

  bench/engine_nps.py --bin build/bin --depth 11 --core 8
"""

import argparse
import subprocess

# The start and positions a few plies into common openings (a0-i9 moves from the start).
POSITIONS = ["", "h2e2 h9g7", "h2e2 h9g7 h0g2 i9h9", "c3c4 g6g5 b0c2 h9g7", "b0c2 c6c5 c3c4 b9c7",
             "h2e2 h7e7 h0g2 h9g7", "c0e2 b7e7", "g3g4 g6g5 h0g2 h9g7"]


def one_based(move):
    return "%s%d%s%d" % (move[0], int(move[1]) + 1, move[2], int(move[3]) + 1)


def search(argv, setup, moves, depth, core):
    p = subprocess.Popen(["taskset", "-c", str(core)] + argv, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)
    script = "uci\n" + "".join("setoption name %s value %s\n" % o for o in setup)
    script += "position startpos" + (" moves " + moves if moves else "") + "\n"
    script += "go depth %d\n" % depth
    p.stdin.write(script)
    p.stdin.flush()
    last = None
    for line in p.stdout:
        words = line.split()
        if words and words[0] == "info" and "nodes" in words and "time" in words:
            last = words
        if words and words[0] == "bestmove":
            break
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait()
    nodes = int(last[last.index("nodes") + 1])
    ms = max(int(last[last.index("time") + 1]), 1)
    return nodes, ms


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default="build/bin")
    ap.add_argument("--depth", type=int, default=11)
    ap.add_argument("--core", type=int, default=0)
    args = ap.parse_args()
    engines = [
        ("hanvel-engine", [args.bin + "/hanvel-engine"], [], lambda m: m),
        ("fairy-stockfish", ["/usr/games/fairy-stockfish"],
         [("UCI_Variant", "xiangqi"), ("Threads", "1"), ("Hash", "32")],
         lambda m: " ".join(one_based(x) for x in m.split())),
    ]
    totals = {name: [0, 0] for name, _, _, _ in engines}
    print("%-28s %-16s %12s %8s %12s" % ("position", "engine", "nodes", "ms", "nodes/s"))
    for moves in POSITIONS:
        for name, argv, setup, convert in engines:
            nodes, ms = search(argv, setup, convert(moves), args.depth, args.core)
            totals[name][0] += nodes
            totals[name][1] += ms
            print("%-28s %-16s %12d %8d %12d" % (moves or "start", name, nodes, ms, nodes * 1000 // ms))
    for name, (nodes, ms) in totals.items():
        print("total %-22s depth %d: %d nodes in %d ms, %d nodes/s" %
              (name, args.depth, nodes, ms, nodes * 1000 // max(ms, 1)))


if __name__ == "__main__":
    main()
