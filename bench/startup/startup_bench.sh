#!/usr/bin/env bash
# Builds qelvo and the bare shell optimised and compares their start-up
# under a private display. RUNS sets the runs per program (default 5);
# NAME=PROGRAM arguments add other builds of qelvo.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null
cmake --build "$build" --target qelvo qelvo-bare-shell
export NO_AT_BRIDGE=1 GTK_A11Y=none
scripts/with-services.sh python3 bench/startup/startup_bench.py \
  "$PWD/$build/desktop/qelvo" "$PWD/$build/bench/startup/qelvo-bare-shell" "${RUNS:-5}" "$@"
