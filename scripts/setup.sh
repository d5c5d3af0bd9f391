#!/usr/bin/env bash
# Installs what is missing: Debian packages from the lists given as
# arguments (build, test), and the npm packages of tests/ui.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for list in "$@"; do
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    case "$pkg" in \#*) continue ;; esac
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done < "scripts/packages-$list.txt"
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q "${missing[@]}"
fi
# A window manager for the window-state tests, without its desktop extras.
if [[ " $* " == *" test "* ]] && ! command -v openbox >/dev/null; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends openbox
fi

if [[ " $* " == *" test "* ]] && [ -f tests/ui/package.json ]; then
  # Node may come from elsewhere than Debian (it does on our build machines);
  # install Debian's only where there is none, so the two never clash.
  if ! command -v npm >/dev/null; then
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q nodejs npm
  fi
  if [ ! -d tests/ui/node_modules ] || [ tests/ui/package-lock.json -nt tests/ui/node_modules ]; then
    (cd tests/ui && npm ci --no-audit --no-fund)
  fi
fi
