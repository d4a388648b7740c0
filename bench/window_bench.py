#!/usr/bin/env python3
"""Window figures of the real `hanvel` client under a private Xvfb.

  python3 bench/window_bench.py [--bin build/bin] [--runs 5] [--seconds 5]

- first frame: wall time from spawning the process to its log line "First frame shown"
  (the first frame presented in the window), median / min / max of --runs runs;
- CPU share of one core (user + system time of the hanvel process over wall time, from
  /proc) while the main menu sits idle at its 60 fps, and while pieces move on the match
  page (a move every 0.5 s, chariots stepping back and forth: a 0.3 s slide, the 0.4 s
  turn switch and the turn marker's tween each time).

Each figure is given for the renderer SDL picks (OpenGL; under Xvfb that is Mesa's
llvmpipe, drawing on the CPU), for SDL's software renderer (SDL_RENDER_DRIVER=software,
whose frame SDL still hands to the screen through GL), and for the software renderer with
the frame put on the screen by X11 shared memory (SDL_FRAMEBUFFER_ACCELERATION=0): the
last is our own drawing's cost with no GL at all.
Nothing is sent over a network; the X server is private and stopped at the end.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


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


def spawn(binary, env, data, script, extra=()):
    proc = subprocess.Popen([binary, "--offline", "--data-dir", data, "--seed", "3", "--script", "-",
                             *extra],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env, text=True)
    proc.stdin.write(script)
    proc.stdin.close()
    return proc


def first_frame(binary, env, data):
    t0 = time.perf_counter()
    proc = spawn(binary, env, data, "wait 0.2\nquit\n")
    for line in proc.stderr:
        if "First frame shown" in line:
            ms = (time.perf_counter() - t0) * 1000
            break
    else:
        ms = float("nan")
    proc.wait(timeout=30)
    return ms


def cpu_share(binary, env, data, script, warmup, seconds, extra=()):
    proc = spawn(binary, env, data, script, extra)
    time.sleep(warmup)
    c0, t0 = cpu_seconds(proc.pid), time.perf_counter()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(proc.pid), time.perf_counter()
    proc.kill()
    proc.wait()
    return 100 * (c1 - c0) / (t1 - t0)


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=5)
    args = ap.parse_args()
    binary = os.path.join(args.bin, "hanvel")
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            for name, extra_env in (
                    ("opengl (llvmpipe)", {}),
                    ("software", {"SDL_RENDER_DRIVER": "software"}),
                    ("software-xshm", {"SDL_RENDER_DRIVER": "software",
                                       "SDL_FRAMEBUFFER_ACCELERATION": "0"})):
                env = dict(os.environ, DISPLAY=display, **extra_env)
                env.pop("SDL_AUDIODRIVER", None)
                data = os.path.join(tmp, name.split()[0])
                frames = [first_frame(binary, env, data) for _ in range(args.runs)]
                idle = cpu_share(binary, env, data, f"wait {args.seconds + 10}\nquit\n",
                                 2.0, args.seconds)
                moves = int((args.seconds + 4) / 0.5) + 4
                moving = cpu_share(binary, env, data, moving_script(moves), 2.5, args.seconds,
                                   ("--variant", "standard"))
                print(f"renderer {name}:")
                print(f"  start to first frame: median {statistics.median(frames):.0f} ms "
                      f"(min {min(frames):.0f}, max {max(frames):.0f}, {args.runs} runs)")
                print(f"  CPU, main menu idle at 60 fps: {idle:.1f} % of one core")
                print(f"  CPU, pieces moving every 0.5 s: {moving:.1f} % of one core")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
