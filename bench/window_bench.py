#!/usr/bin/env python3
"""Window figures of the real `hanvel` client under a private Xvfb, side by side with an
older build of it and with xboard (Debian `xboard`, a desktop board-game window), in one run.

  python3 bench/window_bench.py [--before DIR/bin/hanvel] [--after build/bin/hanvel]
                                [--runs 5] [--seconds 6] [--renderers default,software-xshm]

For every program and renderer:
- first frame: wall time from spawning the process to the first frame on the screen,
  median / min / max of --runs runs. hanvel logs "First frame shown" right after its first
  present; xboard has no such line, so its figure is the time until its window is mapped
  and viewable (polled with xdotool every 2 ms; X draws a mapped window at once);
- CPU share of one core (user + system time of the process over wall time, from /proc)
  while the main menu sits there with its animations running (the dragon turns for ever),
  and while a match page sits still (local play, nobody moves); xboard shows its board
  with no engine (`-ncp`) for both;
- CPU while pieces move on the match page (a move every 0.5 s): the fast path, reported so
  that a change which only saves CPU by not drawing would show here;
- memory: VmRSS of the process at the end of each idle measurement, and its peak VmHWM.

Renderers: "default" is what the program picks by itself (under Xvfb the old client took
SDL's OpenGL renderer, which runs on Mesa's llvmpipe there, drawing on the CPU; the new one
sees that the X server has no GPU and draws in software into X11 shared memory); "opengl"
forces SDL's OpenGL renderer (SDL_RENDER_DRIVER=opengl); "software" SDL's software
renderer with SDL's default presentation; "software-xshm" the same with the frame put on
the screen by X11 shared memory (SDL_FRAMEBUFFER_ACCELERATION=0). xboard runs once.

The "before" binary is another build of the client (its own assets folder beside it, as
the build tree has); bench/README.md says how to build main's commit for it. Programs run
one after the other, alternating, on the same private X server. Nothing is sent over a
network; the X server is private and stopped at the end.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
HERE = os.path.dirname(os.path.abspath(__file__))
XBOARD = "/usr/games/xboard"
RENDERERS = {
    "default": {},
    "opengl": {"SDL_RENDER_DRIVER": "opengl"},
    "software": {"SDL_RENDER_DRIVER": "software"},
    "software-xshm": {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"},
}


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1400x24", "-nolisten", "tcp"],
        pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    deadline = time.time() + 10
    while time.time() < deadline and not number.endswith(b"\n"):
        number += os.read(r, 16)
    os.close(r)
    return proc, ":" + number.decode().strip()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def memory_mb(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                out[key] = int(value.split()[0]) / 1024
    return out


class Program:
    """One program under test: how to start it on a page, and how to see its first frame."""

    def __init__(self, name, binary, renderer_env):
        self.name, self.binary, self.env_extra = name, binary, renderer_env

    def env(self, display):
        env = dict(os.environ, DISPLAY=display, **self.env_extra)
        env.pop("SDL_AUDIODRIVER", None)
        return env

    def is_xboard(self):
        return self.binary == XBOARD


def spawn(program, display, data, script, extra=()):
    if program.is_xboard():
        # Its own home, so no settings file of the machine is read or written.
        env = dict(program.env(display), HOME=data)
        return subprocess.Popen([XBOARD, "-ncp"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                cwd=data)
    proc = subprocess.Popen([program.binary, "--offline", "--data-dir", data, "--seed", "3",
                             "--script", "-", *extra],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=program.env(display), text=True)
    proc.stdin.write(script)
    proc.stdin.close()
    return proc


def xboard_visible(display):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "xboard"],
                       env=dict(os.environ, DISPLAY=display), capture_output=True)
    return r.returncode == 0 and r.stdout.strip() != b""


def first_frame(program, display, data):
    t0 = time.perf_counter()
    proc = spawn(program, display, data, "wait 0.3\nquit\n")
    ms = float("nan")
    if program.is_xboard():
        while time.perf_counter() - t0 < 10:
            if xboard_visible(display):
                ms = (time.perf_counter() - t0) * 1000
                break
            time.sleep(0.002)
        proc.kill()
    else:
        for line in proc.stderr:
            if "First frame shown" in line:
                ms = (time.perf_counter() - t0) * 1000
                break
        proc.stderr.read()
    proc.wait(timeout=30)
    return ms


def idle_run(program, display, data, script, warmup, seconds, extra=()):
    """CPU share over `seconds` after `warmup`, and the memory at the end."""
    proc = spawn(program, display, data, script, extra)
    try:
        time.sleep(warmup)
        c0, t0 = cpu_seconds(proc.pid), time.perf_counter()
        time.sleep(seconds)
        c1, t1 = cpu_seconds(proc.pid), time.perf_counter()
        mem = memory_mb(proc.pid)
    finally:
        proc.kill()
        proc.wait()
    return {"cpu": 100 * (c1 - c0) / (t1 - t0), "rss": mem.get("VmRSS"), "hwm": mem.get("VmHWM")}


def moving_script(moves):
    lines = ["tap BtnLocalPlay", "wait 1"]
    for i in range(moves):
        back = (i // 2) % 2 == 1
        if i % 2 == 0:  # red's left chariot up and down
            lines += ["tap-grid 0 1", "tap-grid 0 0"] if back else ["tap-grid 0 0", "tap-grid 0 1"]
        else:  # black's chariot on the other edge
            lines += ["tap-grid 8 8", "tap-grid 8 9"] if back else ["tap-grid 8 9", "tap-grid 8 8"]
        lines.append("wait 0.5")
    return "\n".join(lines + ["quit", ""])


def measure(program, display, data, runs, seconds):
    long_wait = seconds + 30
    menu_script = f"wait {long_wait}\nquit\n"
    # The match page: its opening banner and first-move stamp are over after 3 s.
    match_script = f"tap BtnLocalPlay\nwait {long_wait}\nquit\n"
    out = {"first_frame_ms": [first_frame(program, display, data) for _ in range(runs)]}
    out["menu"] = idle_run(program, display, data, menu_script, 3.0, seconds)
    if program.is_xboard():
        out["match"] = out["menu"]
        return out
    out["match"] = idle_run(program, display, data, match_script, 4.5, seconds,
                            ("--variant", "standard"))
    moves = int((seconds + 5) / 0.5) + 4
    out["moving"] = idle_run(program, display, data, moving_script(moves), 2.5, seconds,
                             ("--variant", "standard"))
    return out


def report(name, r):
    ff = r["first_frame_ms"]
    line = (f"{name:34s} first frame {statistics.median(ff):6.0f} ms "
            f"({min(ff):.0f}-{max(ff):.0f})  "
            f"CPU menu {r['menu']['cpu']:5.1f} %  still match {r['match']['cpu']:5.1f} %")
    if "moving" in r:
        line += f"  moving {r['moving']['cpu']:5.1f} %"
    line += (f"  RSS menu {r['menu']['rss']:5.0f} MB  match {r['match']['rss']:5.0f} MB  "
             f"peak {max(r['menu']['hwm'], r['match']['hwm']):5.0f} MB")
    print(line, flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--after", default=os.path.join(HERE, "..", "build", "bin", "hanvel"))
    ap.add_argument("--before", default=os.path.join(HERE, "..", "build-before", "out", "bin",
                                                      "hanvel"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=6)
    ap.add_argument("--renderers", default="default,opengl")
    ap.add_argument("--json", help="also write every figure to this file")
    args = ap.parse_args()

    programs = []
    for renderer in args.renderers.split(","):
        for label, binary in (("before", args.before), ("after", args.after)):
            if os.path.exists(binary):
                programs.append(Program(f"hanvel {label}, {renderer}", binary,
                                        RENDERERS[renderer]))
            else:
                print(f"(no {label} binary at {binary})")
    if os.path.exists(XBOARD) and shutil.which("xdotool"):
        programs.append(Program("xboard -ncp", XBOARD, {}))
    else:
        print(f"(no {XBOARD} or no xdotool: apt-get install xboard xdotool)")

    xvfb, display = start_xvfb()
    results = {}
    try:
        with tempfile.TemporaryDirectory() as tmp:
            for i, program in enumerate(programs):
                data = os.path.join(tmp, str(i))
                os.makedirs(data)
                results[program.name] = measure(program, display, data, args.runs, args.seconds)
                report(program.name, results[program.name])
    finally:
        xvfb.terminate()
        xvfb.wait()
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
