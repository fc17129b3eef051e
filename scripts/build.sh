#!/usr/bin/env bash
# Configures and builds into build/<kind>: "app" (optimised, the application alone), "tests"
# (ASan + UBSan, with the benchmarks compiled so that they cannot rot) or "bench" (the optimised
# benchmark program, run by hand).
# KORVAN_TAREAS limits the parallel compile jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
tipo="${1:-app}"
case "$tipo" in
  app)   dir=build/app;   flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_TESTS=OFF -DKORVAN_BENCH=OFF) ;;
  tests) dir=build/tests; flags=(-DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZERS=ON -DKORVAN_TESTS=ON -DKORVAN_BENCH=ON) ;;
  bench) dir=build/bench; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_TESTS=OFF -DKORVAN_BENCH=ON) ;;
  *) echo "uso: $0 [app|tests|bench]" >&2; exit 2 ;;
esac
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" "$@"
fi
cmake --build "$dir" --parallel "${KORVAN_TAREAS:-$(nproc)}"
