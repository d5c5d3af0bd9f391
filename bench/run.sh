#!/usr/bin/env bash
# Builds every benchmark (executables named bench_*) in a Release build,
# build/bench, and runs each of them. Extra arguments go to every benchmark,
# e.g. bench/run.sh --benchmark_filter=Srt
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\(bench_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || { echo "bench: no benchmark targets"; exit 1; }
cmake --build "$build" --target $targets

echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
for t in $targets; do
  exe=$(find "$build/bench" -type f -name "$t" -perm -u+x | head -1)
  echo "== $t"
  "$exe" "$@"
done
