#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them with CTest. The key-store contract test runs inside a D-Bus session with an
# unlocked gnome-keyring.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh tests
export KORVAN_REQUIERE_LLAVERO="${KORVAN_REQUIERE_LLAVERO:-0}"
exec dbus-run-session -- bash -c '
  set -euo pipefail
  if command -v gnome-keyring-daemon >/dev/null; then
    eval "$(printf "\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  fi
  cd build/tests && ctest --output-on-failure --parallel "$(nproc)" --timeout 300
'
