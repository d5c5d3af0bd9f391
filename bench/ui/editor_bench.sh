#!/usr/bin/env bash
# Runs editor_bench.mjs on an optimised build of the product program and the
# server under a private display. Needs tests/ui/node_modules (scripts/setup.sh
# test). ROWS overrides the sizes.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/ui/build.sh qelvo qelvo-server
scripts/with-services.sh node bench/ui/editor_bench.mjs "$PWD/$build/desktop/qelvo" "$PWD/$build/server/qelvo-server" \
  ${ROWS:-500 5000 20000}
