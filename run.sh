#!/usr/bin/env bash
# Builds BYTELORE (release) into build/ and runs it with the given options.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target bytelore help_file >/dev/null
exec build/bytelore "$@"
