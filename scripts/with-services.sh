#!/usr/bin/env bash
# Runs a command with the services the tests need, all private to this run
# and stopped afterwards: a D-Bus session with an unlocked gnome-keyring,
# an Xvfb display, and a PostgreSQL cluster in a temporary directory.
set -euo pipefail
# Every service is there, so a test that finds one missing fails instead of
# skipping (tests/common/services.h).
export QELVO_REQUIRE_SERVICES=1
if [ -z "${QELVO_IN_SESSION:-}" ]; then
  export QELVO_IN_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d /tmp/qelvo-services.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${pg_bin:-}" ] && [ -d "$work/pg" ]; then
    runuser -u postgres -- "$pg_bin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null 2>&1 || true
  fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export NO_AT_BRIDGE=1 GTK_A11Y=none
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Secret Service: an unlocked keyring in the foreground, so nothing outlives us.
mkdir -p "$XDG_DATA_HOME/keyrings"
(echo -n "qelvo-test" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1) &
pids+=($!)
# Wait until it owns the Secret Service name: a client calling earlier would
# have the bus start a second, locked keyring.
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.05
done

# A display, with a window manager for the window-state tests.
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
fi

# PostgreSQL, run as its own user since it refuses root.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -n "$pg_bin" ] && id postgres >/dev/null 2>&1; then
  pg_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mkdir -p "$work/pg" && chown postgres "$work/pg"
  runuser -u postgres -- "$pg_bin/initdb" -D "$work/pg" -A trust -U postgres >/dev/null
  runuser -u postgres -- "$pg_bin/pg_ctl" -D "$work/pg" -w -l "$work/pg/log" \
    -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$work/pg -c fsync=off" start >/dev/null
  export QELVO_TEST_POSTGRES="host=127.0.0.1 port=$pg_port user=postgres dbname=postgres"
fi

"$@"
