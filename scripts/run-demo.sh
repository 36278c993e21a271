#!/usr/bin/env bash
# Installs what is missing, builds the engine and plays the sample game: in a
# window when there is a display, otherwise headless, writing a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmora
engine=build/release/src/app/velmora
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$engine" -game demo "$@"
else
  mkdir -p build/demo
  "$engine" -game demo -headless -frames 1200 -autoclick -debugmode 1 \
    -input scripts/demo-input.txt -savedir build/demo/save -screenshot build/demo/last-frame.png "$@"
  echo "headless run finished; last frame: build/demo/last-frame.png"
fi
