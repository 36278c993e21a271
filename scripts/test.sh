#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every
# test, then builds everything once more with clang (warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
cmake --preset clang
cmake --build --preset clang
