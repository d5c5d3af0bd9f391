#!/usr/bin/env bash
# Runs window_bench.mjs on an optimised build of the product program and the
# server under a private display, on the generated 6- and 24-minute episodes
# and the FLAC one. Needs tests/ui/node_modules (scripts/setup.sh test).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null
cmake --build "$build" --target qelvo qelvo-server
media=$(realpath -m "${MEDIA:-$build/waveform-media}")
bench/waveform/make_media.sh "$media" >/dev/null
export NO_AT_BRIDGE=1 GTK_A11Y=none
scripts/with-services.sh node bench/waveform/window_bench.mjs "$PWD/$build/desktop/qelvo" "$PWD/$build/server/qelvo-server" \
  "${RUNS:-3}" "$media/episode-6min.mkv" "$media/episode-24min.mkv" "$media/episode-24min-flac.mkv"
