#!/usr/bin/env bash
# Memory of qelvo-server with 1,000 idle live sockets (GET /api/teams/{id}/live)
# against none: resident and proportional set size of the server process
# (VmRSS, Pss from /proc), on SQLite. Goal: at most 64 MiB more.
#
#   bench/server/live_memory.sh [SOCKETS]     (default 1000)
set -euo pipefail
cd "$(dirname "$0")/../.."
sockets=${1:-1000}

source bench/server/serve.sh

start_server --db "$work/server.db" --live-per-account $((sockets + 10)) --live-per-address $((sockets + 10)) \
  --max-connections-per-address $((sockets + 100))
token=$(curl -sf -H 'Content-Type: application/json' -d '{"username":"admin","password":"bench-admin-pass"}' \
  "$api/login" | python3 -c 'import json,sys; print(json.load(sys.stdin)["data"]["token"])')

# Holds SOCKETS live sockets of the built-in team open (handshake by hand: no
# WebSocket package needed), prints "open N", then waits for a line on stdin.
python3 - "$port" "$token" "$sockets" "$work" <<'PY' &
import base64, os, socket, sys, time
port, token, count, work = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
def live():
    s = socket.create_connection(("127.0.0.1", port))
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall((f"GET /api/teams/t_qelvo/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
               f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
               f"Authorization: Bearer {token}\r\n\r\n").encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        answer += s.recv(4096)
    assert answer.startswith(b"HTTP/1.1 101"), answer[:200]
    return s
for s in [live() for _ in range(10)]:  # warm the server's code paths, then close
    s.close()
open(f"{work}/warm", "w").close()
while not os.path.exists(f"{work}/go"):
    time.sleep(0.1)
held = [live() for _ in range(count)]
open(f"{work}/held", "w").close()
while not os.path.exists(f"{work}/done"):
    time.sleep(0.1)
PY
client_pid=$!

memory() {  # "RSS PSS" in KiB
  local rss pss
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$server_pid/smaps_rollup")
  echo "$rss $pss"
}
until [ -e "$work/warm" ]; do sleep 0.1; done
sleep 1
read -r rss0 pss0 < <(memory)
touch "$work/go"
until [ -e "$work/held" ]; do sleep 0.1; done
sleep 2
read -r rss1 pss1 < <(memory)
touch "$work/done"
wait "$client_pid"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'live sockets  %6s  RSS %8s KiB  PSS %8s KiB\n' 0 "$rss0" "$pss0" "$sockets" "$rss1" "$pss1"
printf 'difference            RSS %8s KiB  PSS %8s KiB  (%s KiB RSS per socket; goal: at most 65536 KiB in all)\n' \
  $((rss1 - rss0)) $((pss1 - pss0)) $(( (rss1 - rss0) / sockets ))
