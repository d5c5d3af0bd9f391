#!/usr/bin/env bash
# Runs window_bench.mjs on an optimised build under a private display: the
# table on the runtime's own page and inside the product's frame, per size.
# Needs tests/ui/node_modules (scripts/setup.sh test). ROWS overrides the sizes.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/ui/build.sh qelvo-benchviews qelvo-benchframe
scripts/with-services.sh node bench/ui/window_bench.mjs "$PWD/$build/bench/ui/qelvo-benchviews" \
  "$PWD/$build/bench/ui/qelvo-benchframe" ${ROWS:-500 5000 20000}
