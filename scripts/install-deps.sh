#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and benchmark Skyvista.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev          # the window (Qt 6 Widgets, Qt Test)
  libasio-dev                     # sockets of the HTTP service (header-only)
  libgtest-dev libgmock-dev       # unit and integration tests
  libbenchmark-dev                # bench/ micro-benchmarks
  libexpat1-dev                   # tests parse every KML document with a real XML parser
  clang libclang-rt-14-dev        # fuzzers and sanitizer builds
  wrk nginx-light procps          # bench/ HTTP comparison and load tests
  curl locales                    # a decimal-comma locale for the number-format tests
  python3 iproute2                # test and benchmark drivers (socket holders, ss)
)

ensure_locale() {
  # The KML number format must not follow the user's locale; tests prove it under de_DE.
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
}
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then ensure_locale; exit 0; fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# nginx must not keep running as a system service: bench/ starts its own on a spare port.
if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now nginx >/dev/null 2>&1 || true; fi
pkill -x nginx 2>/dev/null || true
ensure_locale
