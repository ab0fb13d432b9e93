#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the web host need and is missing.
# Idempotent: a machine that has everything is left alone and this returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 libpq-dev postgresql-15
  libssl-dev libpcre2-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libcurl4-openssl-dev python3-pyftpdlib
  libcairo2-dev libpango1.0-dev fonts-liberation2 poppler-utils
  libxlsxwriter-dev python3-openpyxl unrtf
  libcpp-httplib-dev nlohmann-json3-dev
  chromium chromium-driver
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
      echo "install-deps: not root and no sudo; install by hand: ${missing[*]}" >&2; exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# playwright-core for the browser tests, pinned in package.json.
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$top/package.json" ] && [ ! -d "$top/node_modules/playwright-core" ]; then
  (cd "$top" && npm install --no-audit --no-fund --silent)
fi
exit 0
