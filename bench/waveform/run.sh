#!/usr/bin/env bash
# The waveform benchmark: qelvo-cli waveform side by side with FFmpeg's
# decode-only bound (ffmpeg -i F -map 0:a:0 -f null -) and with ffmpeg piping
# the first channel's floats into a reducer, on generated episodes of 6, 24
# and 96 minutes (bench/waveform/make_media.sh). Wall time and peak RSS, the
# median of RUNS runs each (default 3). Extra arguments: the episodes to run
# (file names in the media folder). Then the wait of cancelling a running
# decode (bench_waveform_cancel).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null
cmake --build "$build" --target qelvo-cli waveform_pipe_reducer bench_waveform_cancel >/dev/null
media=${MEDIA:-$build/waveform-media}
bench/waveform/make_media.sh "$media" >/dev/null
echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 bench/waveform/waveform_bench.py "$build" "$media" "${RUNS:-3}" "$@"
# What the UI thread waits when a running decode is cancelled.
QELVO_BENCH_MEDIA="$media/episode-24min.mkv" "$build/bench/waveform/bench_waveform_cancel"
