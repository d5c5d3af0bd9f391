#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test.
# FUZZ=1 adds a 60-second fuzz run per target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build test

werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQELVO_SANITIZE=ON -DQELVO_WERROR="$werror" >/dev/null
cmake --build build/test

# The Debian packages: built in a tree of their own, checked, installed, removed and purged.
# Before the suites, so that their summary closes the output.
scripts/package-test.sh

scripts/with-services.sh ctest --test-dir build/test --output-on-failure -j2 --timeout 600

if [ "${FUZZ:-0}" = 1 ]; then
  fuzz/run.sh 60
fi
