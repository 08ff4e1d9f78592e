#!/usr/bin/env python3
"""Start-up, exit and memory of the game, measured from outside.

    bench/startup/measure.py [--runs N] [--binary PATH] [--frames N] [--breakdown] [-- GAME ARGS...]

Runs the game N times (a fresh data folder each time, so every start is a first start for the
profile) and prints medians of:
  first frame   launch until the runtime logs 'First frame shown' (ms)
  exit          that line until the process has ended (ms; with --frames 1 this is all teardown)
  wall, cpu     whole run, wall and user+sys CPU of the game and its threads (ms)
  peak rss      the kernel's high-water mark of resident memory (MB)
  load of X     for each scene X the game loaded, its own log line's longest frame of the
                load and the load's whole time (ms), e.g. "load of Day  longest frame ms"
With --breakdown it also samples /proc/PID/smaps while the game runs and prints, for the
sample with the most resident memory, where it sits: the heap and anonymous maps, each shared
library and the program's own image.

The machine's load average is printed first: CPU time stays meaningful on a loaded machine,
wall time does not. Examples:
    bench/startup/measure.py -- --headless --frames 1
    SDL_VIDEODRIVER=offscreen bench/startup/measure.py --frames 120 --breakdown
"""
import argparse
import collections
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STAMP = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d\d\d) First frame shown")
LOADED = re.compile(r"Scene '([^']+)' loaded in (\d+) ms over \d+ frames; longest frame (\d+) ms")


def first_frame_time(log_path, launched):
    """Wall-clock time of the first-frame line in the game's log, or None."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = STAMP.match(line)
                if m:
                    h, mi, s, ms = (int(x) for x in m.groups())
                    day = datetime.datetime.fromtimestamp(launched).replace(
                        hour=h, minute=mi, second=s, microsecond=ms * 1000)
                    return day.timestamp()
    except OSError:
        pass
    return None


def scene_loads(log_path):
    """{scene: (load ms, longest frame ms)} from the game's log; the last load of each."""
    out = {}
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = LOADED.search(line)
                if m:
                    out[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    except OSError:
        pass
    return out


def smaps(pid):
    """Resident kB by mapping name."""
    out = collections.Counter()
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                parts = line.split()
                if not parts:
                    continue
                if re.match(r"^[0-9a-f]+-[0-9a-f]+$", parts[0]):
                    name = parts[5] if len(parts) > 5 else "[anonymous]"
                    if name.startswith("/"):
                        name = os.path.basename(name)
                elif parts[0] == "Rss:":
                    out[name] += int(parts[1])
    except OSError:
        return None
    return out


def run_once(binary, game_args, sample):
    data = tempfile.mkdtemp(prefix="velmora-measure-")
    try:
        args = [binary, "--data-dir", data] + game_args
        launched = time.time()
        t0 = time.monotonic()
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peak = None
        while True:
            # wait4 rather than Popen.poll: it also returns the child's CPU time and peak RSS.
            done, status, usage = os.wait4(p.pid, os.WNOHANG if sample else 0)
            if done:
                break
            s = smaps(p.pid)
            if s and (peak is None or sum(s.values()) > sum(peak.values())):
                peak = s
            time.sleep(0.05)
        p.returncode = 0  # reaped above
        ended = time.time()
        wall = time.monotonic() - t0
        first = first_frame_time(os.path.join(data, "velmora.log"), launched)
        loads = scene_loads(os.path.join(data, "velmora.log"))
        return {
            "loads": loads,
            "first frame ms": (first - launched) * 1000 if first else float("nan"),
            "exit ms": (ended - first) * 1000 if first else float("nan"),
            "wall ms": wall * 1000,
            "cpu ms": (usage.ru_utime + usage.ru_stime) * 1000,
            "peak rss MB": usage.ru_maxrss / 1024,
            "status": os.waitstatus_to_exitcode(status),
        }, peak
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build/src/app/velmora"))
    ap.add_argument("--frames", type=int, default=1)
    ap.add_argument("--breakdown", action="store_true")
    ap.add_argument("game_args", nargs="*")
    a = ap.parse_args()
    game_args = a.game_args or []
    if "--frames" not in game_args:
        game_args += ["--frames", str(a.frames)]
    load = os.getloadavg()
    print(f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} on {os.cpu_count()} CPUs; "
          f"video driver {os.environ.get('SDL_VIDEODRIVER', '(default)')}")
    print(f"{a.binary} {' '.join(game_args)}: {a.runs} runs")
    results, peaks = [], []
    for _ in range(a.runs):
        r, peak = run_once(a.binary, game_args, a.breakdown)
        if r["status"] != 0:
            print(f"  a run ended with status {r['status']}", file=sys.stderr)
        results.append(r)
        if peak:
            peaks.append(peak)
    rows = [(key, [r[key] for r in results])
            for key in ("first frame ms", "exit ms", "wall ms", "cpu ms", "peak rss MB")]
    for scene in sorted({s for r in results for s in r["loads"]}):
        loads = [r["loads"][scene] for r in results if scene in r["loads"]]
        rows.append((f"load of {scene}  longest frame ms", [l[1] for l in loads]))
        rows.append((f"load of {scene}  total ms", [l[0] for l in loads]))
    for key, vals in rows:
        print(f"  {key:15} median {statistics.median(vals):8.1f}   min {min(vals):8.1f}   max {max(vals):8.1f}")
    if peaks:
        peak = max(peaks, key=lambda s: sum(s.values()))
        total = sum(peak.values())
        print(f"  resident at the sampled peak: {total / 1024:.1f} MB")
        for name, kb in peak.most_common(15):
            print(f"    {kb / 1024:7.1f} MB  {name}")


if __name__ == "__main__":
    main()
