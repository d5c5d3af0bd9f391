# Sourced by the server benches: builds a Release qelvo-server, makes a work
# folder removed on exit, and starts and stops the server on a free loopback
# port with the administrator password "bench-admin-pass".
build=build/bench-server
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_TESTS=OFF >/dev/null
cmake --build "$build" --target qelvo-server >/dev/null
server_bin="$build/server/qelvo-server"

work=$(mktemp -d /tmp/qelvo-server-bench.XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
echo "bench-admin-pass" > "$work/admin-password"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
api="http://127.0.0.1:$port/api"

start_server() {  # server options...
  "$server_bin" --listen "127.0.0.1:$port" --admin-password-file "$work/admin-password" "$@" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 200); do curl -sf "$api/health" >/dev/null && return; sleep 0.05; done
  cat "$work/server.log" >&2; exit 1
}
stop_server() { kill "$server_pid"; wait "$server_pid" || true; server_pid=; }
