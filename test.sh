#!/usr/bin/env bash
# Builds BYTELORE with its tests and benchmarks (built, never run here), runs every test,
# then the same suite under AddressSanitizer + UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh libgtest-dev libgmock-dev libvterm-dev man-db groff-base
jobs=$(nproc)

echo "== build and test (build-test) =="
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBYTELORE_TESTS=ON -DBYTELORE_BENCH=ON >/dev/null
cmake --build build-test -j "$jobs"
(cd build-test && ctest --output-on-failure -j "$jobs")

echo "== build and test under sanitizers (build-asan) =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBYTELORE_TESTS=ON -DBYTELORE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
