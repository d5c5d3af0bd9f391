#!/usr/bin/env python3
"""Start-up of qelvo beside a bare GTK + WebKitGTK window, side by side.

For each program, in alternating runs: time from exec to the first frame the
page paints (both report it on CLOCK_MONOTONIC), and the proportional set size
(PSS, from /proc/PID/smaps_rollup) of the UI process and of the engine's
processes under it, once the window has settled. With a fresh data folder
qelvo's first frame is its sign-in screen. Further NAME=PROGRAM arguments
add other builds of qelvo to the comparison.
Usage: startup_bench.py QELVO BARE_SHELL [RUNS] [NAME=PROGRAM...]
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE_S = 3.0


def children(pid):
    kids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces: fields start after the last ')'.
        ppid = int(stat[stat.rfind(')') + 2:].split()[1])
        if ppid == pid:
            kids.append(int(entry))
    return kids


def tree(pid):
    out = [pid]
    for kid in children(pid):
        out += tree(kid)
    return out


def pss_kib(pid):
    try:
        with open(f'/proc/{pid}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f'/proc/{pid}/comm') as f:
            return f.read().strip()
    except OSError:
        return '?'


def run(program):
    data = tempfile.mkdtemp(prefix='qelvo-startup-')
    env = dict(os.environ, XDG_DATA_HOME=data, XDG_CACHE_HOME=data, XDG_CONFIG_HOME=data)
    start = time.monotonic_ns()
    proc = subprocess.Popen([program, '--report-first-paint'], stdout=subprocess.PIPE, text=True, env=env)
    try:
        painted = None
        for line in proc.stdout:
            if line.startswith('first-paint '):
                painted = int(line.split()[1])
                break
        if painted is None:
            raise RuntimeError(f'{program} ended without painting')
        time.sleep(SETTLE_S)
        pids = tree(proc.pid)
        per = {}
        for p in pids:
            name = 'ui' if p == proc.pid else comm(p)
            per[name] = per.get(name, 0) + pss_kib(p)
        return (painted - start) / 1e6, sum(per.values()), per
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(data, ignore_errors=True)


def main():
    qelvo, bare = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    programs = {'bare shell': bare, 'qelvo': qelvo}
    programs.update(arg.split('=', 1) for arg in sys.argv[4:])
    results = {name: [] for name in programs}
    for program in programs.values():
        run(program)  # warm the page cache; not counted
    for _ in range(runs):
        for name, program in programs.items():
            results[name].append(run(program))
    print(f'{runs} runs each, alternating; medians (min-max); load average at end '
          f'{" ".join(f"{x:.1f}" for x in os.getloadavg())}')
    med = {}
    for name, rs in results.items():
        paint = [r[0] for r in rs]
        pss = [r[1] / 1024 for r in rs]
        med[name] = (statistics.median(paint), statistics.median(pss))
        parts = {}
        for r in rs:
            for k, v in r[2].items():
                parts.setdefault(k, []).append(v / 1024)
        detail = ', '.join(f'{k} {statistics.median(v):.0f}' for k, v in sorted(parts.items()))
        print(f'{name:>10}: first paint {med[name][0]:7.0f} ms ({min(paint):.0f}-{max(paint):.0f}); '
              f'PSS {med[name][1]:6.1f} MiB ({min(pss):.0f}-{max(pss):.0f}) [{detail}]')
    for name in programs:
        if name != 'bare shell':
            print(f'ratio {name} / bare shell: first paint {med[name][0] / med["bare shell"][0]:.2f}x, '
                  f'PSS {med[name][1] / med["bare shell"][1]:.2f}x (goal: within 1.15x)')


if __name__ == '__main__':
    main()
