#!/usr/bin/env bash
# Builds the fuzz programs and runs each for longer than the tests do.
#   scripts/fuzz.sh [SECONDS_EACH] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
  for dir in fuzz/*/; do
    name="$(basename "$dir")"
    [ -f "fuzz/$name/${name}_fuzz.cpp" ] && names+=("$name")
  done
fi
for name in "${names[@]}"; do
  found="build/fuzz/fuzz/corpus/$name"
  mkdir -p "$found"
  echo "== $name ($seconds s)"
  "build/fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    "$found" "fuzz/$name/corpus"
done
