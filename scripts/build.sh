#!/usr/bin/env bash
# Configures and builds into build/<kind>: "app" (optimised) or "tests" (ASan + UBSan).
# KORVAN_TAREAS limits the parallel compile jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
tipo="${1:-app}"
case "$tipo" in
  app)   dir=build/app;   flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_TESTS=OFF) ;;
  tests) dir=build/tests; flags=(-DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZERS=ON -DKORVAN_TESTS=ON) ;;
  *) echo "uso: $0 [app|tests]" >&2; exit 2 ;;
esac
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" "$@"
fi
cmake --build "$dir" --parallel "${KORVAN_TAREAS:-$(nproc)}"
