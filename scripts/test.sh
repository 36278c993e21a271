#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every
# test, then builds everything once more with clang (warnings as errors, the
# sanitizers and the fuzz programs), runs each fuzz program for a few
# seconds and checks the names with clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
if ! run-clang-tidy -p build/fuzz -quiet -j "$(nproc)" "$PWD/(src|tests|tools|bench)/" >build/fuzz/tidy.log 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' build/fuzz/tidy.log | grep -E '(error|warning):' | sort -u
  echo "clang-tidy: names differ from .clang-tidy (full log: build/fuzz/tidy.log)"
  exit 1
fi
