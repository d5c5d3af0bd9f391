#!/usr/bin/env bash
# Load benchmark of qelvo-server on loopback with wrk: GET /api/session on
# the first load after a start, then again while 1,000 half-open connections
# are held (reopened as soon as the server cuts them off), logins per second
# (bounded by Argon2id on purpose) and GET /api/teams with 100 teams of 20
# members, on SQLite and on PostgreSQL. Each run gives the server's peak
# thread count and resident memory. Then the team sync run (sync_bench.mjs):
# push-to-notice latency, field ops per second, a 20,000-line snapshot.
#
#   bench/server/run.sh [SECONDS] [PARTS]   (default 10 s per run, PARTS "http sync")
#
# The sync run needs tests/ui/node_modules (scripts/setup.sh test).
# PostgreSQL comes from QELVO_TEST_POSTGRES; without it the script runs
# itself inside scripts/with-services.sh, which starts a private cluster.
set -euo pipefail
cd "$(dirname "$0")/../.."
duration=${1:-10}
parts=${2:-http sync}

if [ -z "${QELVO_TEST_POSTGRES:-}" ] && [ -z "${QELVO_IN_SESSION:-}" ]; then
  exec scripts/with-services.sh "$0" "$@"
fi

source bench/server/serve.sh

json_field() { python3 -c 'import json,sys; d=json.load(sys.stdin)["data"]; print(eval("d"+sys.argv[1]))' "$1"; }

# 2,000 accounts in 100 teams of 20; every account reuses the password hash
# of "bench" so that seeding needs no hashing. For the sync run, 55 accounts
# s00..s54 with every module right and a known token each.
seed_sql() {
  python3 - <<'PY'
import hashlib
rows = []
for i in range(55):
    rows.append(f"INSERT INTO users (id, username, username_key, display_name, password_hash, is_admin, perms, created_at, seq) "
                f"SELECT 'u_s{i:02}', 's{i:02}', 's{i:02}', '同步{i:02}', password_hash, 0, 127, 0, {5000 + i} FROM users WHERE username = 'bench';")
    digest = hashlib.sha256(f"sync-bench-token-{i:02}".encode()).hexdigest()
    rows.append(f"INSERT INTO tokens (digest, user_id, created_at, expires_at) VALUES ('{digest}', 'u_s{i:02}', 0, 4102444800000);")
for i in range(2000):
    rows.append(f"INSERT INTO users (id, username, username_key, display_name, password_hash, is_admin, perms, created_at, seq) "
                f"SELECT 'u_b{i:04}', 'b{i:04}', 'b{i:04}', '成员{i:04}', password_hash, 0, 0, 0, {1000 + i} FROM users WHERE username = 'bench';")
for t in range(100):
    rows.append(f"INSERT INTO teams (id, name, name_key, owner_id, created_at, seq) VALUES ('t_b{t:03}', '压测组{t:03}', '压测组{t:03}', 'u_b{t*20:04}', 0, {1000 + t});")
    for m in range(20):
        u = t * 20 + m
        role = 'owner' if m == 0 else 'member'
        rows.append(f"INSERT INTO memberships (team_id, user_id, role, seq) VALUES ('t_b{t:03}', 'u_b{u:04}', '{role}', {1000 + u});")
print("BEGIN;\n" + "\n".join(rows) + "\nCOMMIT;")
PY
}

# CPU time of the server process in clock ticks, user + system.
server_cpu() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }

# Samples the server's threads and resident memory every 200 ms into
# $work/peak until killed, keeping the highest of each.
sample_peaks() {
  local threads=0 rss=0 t r
  while true; do
    read -r t r < <(awk '/^Threads:/ {t=$2} /^VmRSS:/ {r=$2} END {print t, r}' "/proc/$server_pid/status" 2>/dev/null) || true
    [ -n "${t:-}" ] && [ "$t" -gt "$threads" ] && threads=$t
    [ -n "${r:-}" ] && [ "$r" -gt "$rss" ] && rss=$r
    echo "$threads $rss" > "$work/peak"
    sleep 0.2
  done
}

# The machine is shared, so besides throughput the server's own CPU time per
# request is given: it does not depend on what else runs.
run_wrk() {  # label, then wrk arguments
  local label=$1; shift
  local out cpu0 cpu1 sampler threads rss
  echo "0 0" > "$work/peak"
  sample_peaks & sampler=$!
  cpu0=$(server_cpu)
  out=$(wrk --latency -d "${duration}s" "$@")
  cpu1=$(server_cpu)
  kill "$sampler"; wait "$sampler" 2>/dev/null || true
  read -r threads rss < "$work/peak"
  local rps p99 total errors cpu_us
  rps=$(sed -n 's/^Requests\/sec:\s*//p' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  total=$(sed -n 's/^\s*\([0-9]*\) requests in.*/\1/p' <<<"$out")
  errors=$(sed -n 's/^\s*Non-2xx or 3xx responses:\s*//p' <<<"$out")
  cpu_us=$(( (cpu1 - cpu0) * 1000000 / $(getconf CLK_TCK) / (total > 0 ? total : 1) ))
  printf '  %-44s %10s req/s   p99 %8s   server CPU %6s us/req   peak %3s threads %4s MiB%s\n' \
    "$label" "$rps" "$p99" "$cpu_us" "$threads" "$((rss / 1024))" "${errors:+   non-2xx: $errors}"
}

bench_backend() {  # name, server options...
  local name=$1; shift
  start_server "$@" --login-limit-address 1000000
  curl -sf -X POST "$api/register" -d '{"username":"bench","password":"bench-pass-1","displayName":"","identity":"member","groupId":"t_qelvo","groupName":""}' >/dev/null
  stop_server
  if [ "$name" = SQLite ]; then
    seed_sql | python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.executescript(sys.stdin.read())' "$work/bench.db"
  else
    seed_sql | psql -q "$QELVO_TEST_POSTGRES options=-csearch_path=$schema" -v ON_ERROR_STOP=1 >/dev/null
  fi
  start_server "$@" --login-limit-address 1000000

  local member admin
  member=$(curl -sf -X POST "$api/login" -d '{"username":"b0001","password":"bench-pass-1"}' | json_field '["token"]')
  admin=$(curl -sf -X POST "$api/login" -d '{"username":"admin","password":"bench-admin-pass"}' | json_field '["token"]')
  local teams
  teams=$(curl -sf -H "Authorization: Bearer $admin" "$api/teams" | json_field '.__len__()')

  cat > "$work/login.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"username":"bench","password":"bench-pass-1"}'
wrk.headers["Content-Type"] = "application/json"
LUA
  echo "$name ($teams teams visible to the administrator; wrk ${duration}s per run, loopback)"
  if [[ " $parts " == *" sync "* ]]; then
    node bench/server/sync_bench.mjs "$api" "$admin" "$duration"
  fi
  if [[ " $parts " != *" http "* ]]; then stop_server; return; fi
  # First: the first load after the start.
  run_wrk "GET /api/session (16 connections)" -t2 -c16 -H "Authorization: Bearer $member" "$api/session"
  bench/server/hold_half_open.py 1000 "$port" 20 > "$work/holder.log" &
  local holder=$!
  for _ in $(seq 200); do grep -q holding "$work/holder.log" && break; sleep 0.05; done
  run_wrk "GET /api/session, 1,000 half-open held" -t2 -c16 -H "Authorization: Bearer $member" "$api/session"
  kill "$holder"; wait "$holder" 2>/dev/null || true
  echo "  (the holder reopened $(sed -n 's/^reconnects //p' "$work/holder.log") connections the server cut off)"
  run_wrk "POST /api/login (4 connections)" -t2 -c4 -s "$work/login.lua" "$api/login"
  run_wrk "GET /api/teams member (16 conn.)" -t2 -c16 -H "Authorization: Bearer $member" "$api/teams"
  run_wrk "GET /api/teams admin, 100 teams" -t2 -c16 -H "Authorization: Bearer $admin" "$api/teams"
  stop_server
}

echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), load average $(cut -d' ' -f1-3 /proc/loadavg)"
bench_backend SQLite --db "$work/bench.db"
if [ -n "${QELVO_TEST_POSTGRES:-}" ]; then
  schema="qelvo_bench_$$"
  psql -q "$QELVO_TEST_POSTGRES" -c "CREATE SCHEMA $schema" >/dev/null
  bench_backend PostgreSQL --postgres "$QELVO_TEST_POSTGRES options=-csearch_path=$schema"
  psql -q "$QELVO_TEST_POSTGRES" -c "DROP SCHEMA $schema CASCADE" >/dev/null
fi
