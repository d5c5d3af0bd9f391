#!/usr/bin/env bash
# Runs sync_bench.mjs on an optimised build of the product program and the
# server under a private display. Needs tests/ui/node_modules (scripts/setup.sh test).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null
cmake --build "$build" --target qelvo qelvo-server
export NO_AT_BRIDGE=1 GTK_A11Y=none
scripts/with-services.sh node bench/ui/sync_bench.mjs "$PWD/$build/desktop/qelvo" "$PWD/$build/server/qelvo-server"
