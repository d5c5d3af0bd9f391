"""Runs the waveform benchmark's commands and prints a table of medians.

Each command runs as its own process (or pipeline); wall time from start to
the last process's end, peak RSS as the sum of the pipeline's processes'
peaks (from wait4)."""

import json
import os
import statistics
import subprocess
import sys
import time

build, media, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
episodes = sys.argv[4:] or [
    "episode-6min.mkv", "episode-24min.mkv", "episode-96min.mkv", "episode-24min-flac.mkv"]
cli = os.path.join(build, "cli", "qelvo-cli")
reducer = os.path.join(build, "bench", "waveform", "waveform_pipe_reducer")


def probe(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=sample_rate,codec_name:format=duration,size", "-of", "json", path],
        check=True, capture_output=True, text=True).stdout
    j = json.loads(out)
    return j["streams"][0], j["format"]


def run_pipeline(commands):
    """Starts the commands as a pipeline, output discarded; returns seconds and KiB."""
    start = time.monotonic()
    procs, prev = [], None
    for i, cmd in enumerate(commands):
        last = i == len(commands) - 1
        p = subprocess.Popen(cmd, stdin=prev, stdout=subprocess.DEVNULL if last else subprocess.PIPE)
        if prev is not None:
            prev.close()
        prev = p.stdout
        procs.append(p)
    rss, failed = 0, False
    for p in procs:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        failed |= p.returncode != 0
        rss += usage.ru_maxrss
    seconds = time.monotonic() - start
    if failed:
        raise SystemExit(f"failed: {commands}")
    return seconds, rss


print(f"{'episode':26} {'audio':6} {'size':>8} | {'command':18} {'wall s':>7} {'x bound':>7} {'peak RSS MiB':>12}")
for name in episodes:
    path = os.path.join(media, name)
    stream, fmt = probe(path)
    seconds, rate = fmt["duration"], stream["sample_rate"]
    commands = {
        "decode-only bound": [["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "null", "-"]],
        "qelvo-cli waveform": [[cli, "waveform", path]],
        "ffmpeg | reducer": [
            ["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-af", "pan=mono|c0=c0", "-f", "f32le", "-"],
            [reducer, seconds, rate]],
    }
    results = {k: [] for k in commands}
    for _ in range(runs):
        for label, cmd in commands.items():  # side by side, interleaved
            results[label].append(run_pipeline(cmd))
    bound = statistics.median(r[0] for r in results["decode-only bound"])
    for label, rs in results.items():
        wall = statistics.median(r[0] for r in rs)
        rss = statistics.median(r[1] for r in rs) / 1024
        print(f"{name:26} {stream['codec_name']:6} {int(fmt['size']) / 2**20:7.0f}M | {label:18} "
              f"{wall:7.2f} {wall / bound:7.2f} {rss:12.1f}")
    sys.stdout.flush()
