# Sourced by the window benches, from the checkout's root: configures and
# builds the optimised bench tree (BUILD, default build/bench) with the
# targets given, sets `build` to it, and quiets the accessibility bus the
# private display does not have.
build=${BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BENCH=ON -DQELVO_TESTS=OFF >/dev/null
cmake --build "$build" --target "$@"
export NO_AT_BRIDGE=1 GTK_A11Y=none
