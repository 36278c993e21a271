#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every
# test, then builds everything once more with clang (warnings as errors) and
# checks the names with clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
cmake --preset clang
cmake --build --preset clang
if ! run-clang-tidy -p build/clang -quiet -j "$(nproc)" "$PWD/(src|tests|tools|bench)/" >build/clang/tidy.log 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' build/clang/tidy.log | grep -E '(error|warning):' | sort -u
  echo "clang-tidy: names differ from .clang-tidy (full log: build/clang/tidy.log)"
  exit 1
fi
