#!/usr/bin/env bash
# Installs every Debian 12 package the build, the application and the tests need.
# Idempotent: when everything is present it touches nothing (no apt-get update).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-pdf-dev qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev nlohmann-json3-dev libhpdf-dev libzip-dev
  libxlsxwriter-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64
  xvfb xauth x11-utils python3 python3-xlib
  python3-openpyxl
  dbus dbus-x11 gnome-keyring
  fonts-liberation fonts-dejavu-core tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
