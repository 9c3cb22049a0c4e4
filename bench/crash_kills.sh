#!/usr/bin/env bash
# The long run of the crash tests: the real program is killed with SIGKILL at random
# moments of each change of a 64 MiB file and started again; the file must be the one
# before the change or the one after it. 30 kills for each of the 7 changes (210 in all)
# unless BYTELORE_CRASH_KILLS says otherwise; the seed of each change is printed, and
# BYTELORE_CRASH_SEED replays one. ./test.sh runs the short version (3 kills a change).
#
#   bench/crash_kills.sh [build folder]        (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBYTELORE_TESTS=ON >/dev/null
cmake --build "$build" --target test_terminal
# Disabled in builds without BYTELORE_CRASH_TESTS (before the journal): run them anyway.
BYTELORE_CRASH_KILLS=${BYTELORE_CRASH_KILLS:-30} \
  "$build/tests/terminal/test_terminal" --gtest_also_run_disabled_tests --gtest_filter='*CrashKills*'
