#!/usr/bin/env bash
# Runs sync_bench.mjs on an optimised build of the product program and the
# server under a private display. Needs tests/ui/node_modules (scripts/setup.sh test).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/ui/build.sh qelvo qelvo-server
scripts/with-services.sh node bench/ui/sync_bench.mjs "$PWD/$build/desktop/qelvo" "$PWD/$build/server/qelvo-server"
