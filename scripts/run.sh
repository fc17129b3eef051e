#!/usr/bin/env bash
# Installs what is missing, builds the application and starts korvan_app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh app
exec build/app/host/korvan_app "$@"
