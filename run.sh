#!/usr/bin/env bash
# Sets up what is missing, builds, and starts QELVO Tools.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_TESTS=OFF >/dev/null
cmake --build build/release
if [ -x build/release/desktop/qelvo ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display. Start one (for example: Xvfb :1 & export DISPLAY=:1) or run from a desktop session." >&2
    exit 1
  fi
  exec build/release/desktop/qelvo "$@"
fi
exec build/release/cli/qelvo-cli --help
