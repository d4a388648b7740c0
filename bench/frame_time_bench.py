#!/usr/bin/env python3
"""The window's frame time while the computer thinks: the real `hanvel` client under a
private Xvfb, a local match, the window's own frame-time report (HANVEL_FRAME_TIMES).

  python3 bench/frame_time_bench.py [--hanvel build/bin/hanvel] [--level 8] [--seconds 30]
                                    [--variant hidden|standard] [--cores 8,9] [--json FILE]

Two runs on the same X server, one after the other:
- "no engine": a local match of two players on the screen, nobody moves (the page sits
  still, as it does while a player thinks);
- "computer vs computer": the computer plays both sides at --level (level 8: 5 s a move),
  so it searches nearly all the time; the client logs "computer: thinking" when a search
  starts and "computer: move found" when its result reaches the main thread, and each
  frame is counted "while thinking" when it began between the two, else "between
  searches" (the move's selection and animation).
For each set of frames: the count, the frame's own work (events, the step, drawing and
presenting: what a search could slow down by taking the core) and the interval from one
frame's start to the next (what a player sees: a stall shows as a long interval), median,
99th percentile and maximum, in ms. The first 3 s of each run are left out (start-up).
--cores pins the client (main thread and search worker) with taskset; one core shows what
sharing the core with the search costs. Nothing goes over a network.
"""
import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from window_bench import start_xvfb  # noqa: E402

LOG_TIME = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\]")


def log_ms(line):
    m = LOG_TIME.match(line)
    if not m:
        return None
    t = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f")
    return int(t.timestamp() * 1000)  # local time, as the client writes it


def run(binary, display, seconds, extra, cores):
    data = tempfile.mkdtemp(prefix="hanvel-frames-")
    frames = os.path.join(data, "frames.txt")
    env = dict(os.environ, DISPLAY=display, HANVEL_FRAME_TIMES=frames)
    cmd = [binary, "--offline", "--data-dir", data, "--seed", "3", "--script", "-", *extra]
    if cores:
        cmd = ["taskset", "-c", cores, *cmd]
    script = f"tap BtnLocalPlay\nwait {seconds}\nquit\n"
    p = subprocess.run(cmd, input=script, text=True, capture_output=True, env=env,
                       timeout=seconds + 60)
    rows = []
    with open(frames) as f:
        for line in f:
            wall, work, interval = (int(x) for x in line.split())
            rows.append((wall, work / 1000.0, interval / 1000.0))
    searches, start = [], None
    for line in p.stderr.splitlines():
        t = log_ms(line)
        if t is None:
            continue
        if "computer: thinking" in line:
            start = t
        elif "computer: move found" in line and start is not None:
            searches.append((start, t))
            start = None
    if start is not None:
        searches.append((start, float("inf")))
    return rows, searches


def summary(rows):
    if len(rows) < 2:
        return {"frames": len(rows)}
    work = sorted(r[1] for r in rows)
    gaps = sorted(r[2] for r in rows)
    q = lambda v, p: v[min(len(v) - 1, int(p * (len(v) - 1)))]
    return {"frames": len(rows),
            "work_ms": {"p50": round(statistics.median(work), 3), "p99": round(q(work, 0.99), 3),
                        "max": round(work[-1], 3)},
            "interval_ms": {"p50": round(statistics.median(gaps), 2),
                            "p99": round(q(gaps, 0.99), 2), "max": round(gaps[-1], 2)}}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--hanvel", default=os.path.join(HERE, "..", "build", "bin", "hanvel"))
    ap.add_argument("--level", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--variant", default="hidden", choices=["hidden", "standard"])
    ap.add_argument("--cores", default="", help="taskset list for the client, e.g. 8,9")
    ap.add_argument("--json", default="")
    a = ap.parse_args()
    xvfb, display = start_xvfb()
    try:
        base = ["--variant", a.variant]
        idle, _ = run(a.hanvel, display, a.seconds, base, a.cores)
        vs, searches = run(a.hanvel, display, a.seconds,
                           base + ["--opponent", "computer", "--level", str(a.level),
                                   "--computer-side", "both"], a.cores)
    finally:
        xvfb.terminate()
        xvfb.wait()
    skip = lambda rows: [r for r in rows if r[0] >= rows[0][0] + 3000] if rows else rows
    idle, vs = skip(idle), skip(vs)
    thinking = lambda r: any(s <= r[0] < e for s, e in searches)
    out = {"variant": a.variant, "level": a.level, "seconds": a.seconds, "cores": a.cores or "any",
           "searches": len(searches),
           "no engine": summary(idle),
           "while thinking": summary([r for r in vs if thinking(r)]),
           "between searches": summary([r for r in vs if not thinking(r)])}
    print(json.dumps(out, indent=1))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
