#!/usr/bin/env bash
# Builds BYTELORE (release) into build/ and runs it with the given options, in the
# directory it was started from (that directory becomes the program's data path).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure_packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" --target bytelore help_file >/dev/null
exec "$here/build/bytelore" "$@"
