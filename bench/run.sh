#!/usr/bin/env bash
# Builds every benchmark (executables named bench_*) in a Release build,
# build/bench, and runs each one that builds. Extra arguments go to every
# benchmark, e.g. bench/run.sh --benchmark_filter=Srt
set -uo pipefail
cd "$(dirname "$0")/.."
build=build/bench

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null || exit 1
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\(bench_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || { echo "bench: no benchmark targets"; exit 1; }

echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for t in $targets; do
  echo "== $t"
  # One benchmark that does not build does not keep the others from running.
  if ! cmake --build "$build" --target "$t" >"$build/$t.build.log" 2>&1; then
    echo "bench: $t does not build, see $build/$t.build.log"
    status=1
    continue
  fi
  exe=$(find "$build/bench" -type f -name "$t" -perm -u+x | head -1)
  "$exe" "$@" || status=1
done
exit $status
