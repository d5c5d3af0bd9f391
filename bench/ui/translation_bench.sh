#!/usr/bin/env bash
# Runs translation_bench.mjs on an optimised build of the product program
# under a private display, keyring and server. Needs tests/ui/node_modules
# (scripts/setup.sh test). ROWS overrides the sizes.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/ui/build.sh qelvo qelvo-server qelvo-cli
export QELVO_APP="$PWD/$build/desktop/qelvo" \
  QELVO_SERVER="$PWD/$build/server/qelvo-server" QELVO_CLI="$PWD/$build/cli/qelvo-cli"
scripts/with-services.sh node bench/ui/translation_bench.mjs ${ROWS:-5000}
