#!/usr/bin/env bash
# The package check of the test command: builds both packages from the
# checkout, checks them with lintian, installs them with apt as a user does,
# runs the installed programs, then removes and purges them and checks what
# stays and what goes. Installs as root (or through sudo); fails, never skips.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}
# apt waits for another installation on this machine instead of failing.
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=900 "$@"; }

# The check purges what it installs: an installation already here (a real
# server's data) is never touched.
if dpkg-query -W -f='${Status}\n' qelvo qelvo-server 2>/dev/null | grep -qv not-installed; then
  fail "qelvo or qelvo-server is installed on this machine; the check installs and purges both, so purge them first"
fi

work=$(mktemp -d)
server_pid=
installed=
cleanup() {
  [ -n "$server_pid" ] && as_root kill "$server_pid" 2>/dev/null || true
  # Nothing of the check stays on the machine, whatever failed.
  [ -n "$installed" ] && as_root dpkg --purge qelvo qelvo-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

started=$(date +%s)
scripts/package.sh | tee "$work/built"
built=$(date +%s)
qelvo_deb=$(grep '^build/packages/qelvo_' "$work/built")
server_deb=$(grep '^build/packages/qelvo-server_' "$work/built")

# Errors and warnings fail; the warnings we accept are overridden, each with
# its reason, in debian/*.lintian-overrides.
lintian --fail-on error,warning --display-level '>=warning' "$qelvo_deb" "$server_deb" ||
  fail "lintian found errors or unexplained warnings"

installed=yes
version=$(sed -n 's/^project(qelvo VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
apt_get install "./$qelvo_deb" "./$server_deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt could not install the packages"; }
cat "$work/install.log"

# The installed programs.
[ "$(command -v qelvo)" = /usr/bin/qelvo ] || fail "qelvo is not in /usr/bin"
[ "$(qelvo --version)" = "QELVO Tools $version" ] || fail "qelvo --version: $(qelvo --version)"
[ "$(qelvo-server --version)" = "qelvo-server $version" ] || fail "qelvo-server --version: $(qelvo-server --version)"
printf '1\n00:00:01,000 --> 00:00:02,500\n月色真美\n' >"$work/episode.srt"
qelvo-cli parse "$work/episode.srt" | grep -q '月色真美' || fail "qelvo-cli parse did not read the file"
for file in /usr/share/applications/qelvo.desktop /usr/share/metainfo/tools.qelvo.QelvoTools.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/qelvo.png /usr/share/icons/hicolor/scalable/apps/qelvo.svg \
  /usr/share/man/man1/qelvo.1.gz /usr/share/man/man1/qelvo-cli.1.gz /usr/share/man/man8/qelvo-server.8.gz; do
  [ -s "$file" ] || fail "$file is missing"
done
appstreamcli validate --no-net /usr/share/metainfo/tools.qelvo.QelvoTools.metainfo.xml ||
  fail "the AppStream metainfo is not valid"

# The service: its unit, user, settings, and the password only root reads.
unit=$(dpkg -L qelvo-server | grep '/systemd/system/qelvo-server.service$') || fail "no unit installed"
as_root systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
[ -L /etc/systemd/system/multi-user.target.wants/qelvo-server.service ] || fail "the service is not enabled"
getent passwd qelvo-server >/dev/null || fail "no system user qelvo-server"
dpkg-query -W -f='${Conffiles}\n' qelvo-server | grep -q ' /etc/qelvo-server/qelvo-server.env ' ||
  fail "the settings are not a conffile"
password_file=/etc/qelvo-server/admin-password
[ "$(as_root stat -c '%U:%G %a' "$password_file")" = "root:root 600" ] || fail "$password_file is not root's alone"
password=$(as_root head -n 1 "$password_file")
[ ${#password} -ge 16 ] || fail "the generated password is too short"
grep -qF "$password" "$work/install.log" && fail "the installation printed the password"
grep -q "$password_file" "$work/install.log" && grep -q 'qelvo-server set-password admin' "$work/install.log" ||
  fail "the installation did not say where the password is and how to change it"

# Started as the unit starts it (no systemd runs here): its user, its state
# folder, the settings file, the password as a credential only it can read;
# the administrator signs in with the password from the file.
as_root install -d -o qelvo-server -g qelvo-server -m 700 /var/lib/qelvo-server "$work/credentials"
as_root install -o qelvo-server -m 400 "$password_file" "$work/credentials/admin-password"
as_root chmod 755 "$work"
# Not through as_root: run in the background, the function would be a
# subshell of its own, and the pid kept would not be the one that passes
# the stop on to the server (runuser, or sudo).
root=(); [ "$(id -u)" = 0 ] || root=(sudo)
"${root[@]}" runuser -u qelvo-server -- env QELVO_SERVER_DB=/var/lib/qelvo-server/server.db \
  QELVO_SERVER_ADMIN_PASSWORD_FILE="$work/credentials/admin-password" \
  sh -c 'set -a; . /etc/qelvo-server/qelvo-server.env; exec qelvo-server --listen 127.0.0.1:0' \
  2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/api.*|\1|p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.2
done
[ -n "$port" ] || { cat "$work/server.log" >&2; fail "the installed server did not start"; }
grep -qF "$password" "$work/server.log" && fail "the server logged the password"
login=$(jq -n --arg p "$password" '{username: "admin", password: $p}' |
  curl -sS -H 'Content-Type: application/json' --data @- "http://127.0.0.1:$port/api/login")
[ "$(jq -r .ok <<<"$login")" = true ] || fail "admin cannot sign in with the generated password: $(jq -r .msg <<<"$login")"
as_root kill "$server_pid"
wait "$server_pid" || true
server_pid=
[ -s /var/lib/qelvo-server/server.db ] || fail "the server wrote no database"

# Removing keeps data and settings; purging takes them.
apt_get remove qelvo qelvo-server >/dev/null
for file in /usr/bin/qelvo /usr/bin/qelvo-cli /usr/bin/qelvo-server /usr/share/applications/qelvo.desktop; do
  [ ! -e "$file" ] || fail "$file stays after remove"
done
for file in /var/lib/qelvo-server/server.db /etc/qelvo-server/qelvo-server.env "$password_file"; do
  as_root test -e "$file" || fail "$file is gone after remove"
done
# qelvo has no settings, so apt removed it whole; the server's remain for purge.
[ "$(dpkg-query -W -f='${Status}' qelvo 2>/dev/null)" != "deinstall ok config-files" ] || fail "qelvo left files for purge"
apt_get purge qelvo-server >/dev/null
for file in /var/lib/qelvo-server /etc/qelvo-server /etc/systemd/system/multi-user.target.wants/qelvo-server.service; do
  [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file stays after purge"
done

echo "package-test: passed; building took $((built - started)) s, the whole check $(($(date +%s) - started)) s"
ls -l "$qelvo_deb" "$server_deb"
dpkg-deb -f "$qelvo_deb" Installed-Size | sed 's/^/installed size of qelvo (KiB): /'
dpkg-deb -f "$server_deb" Installed-Size | sed 's/^/installed size of qelvo-server (KiB): /'
