#!/usr/bin/env bash
# Installs what the build needs, builds the release, and runs the main job: the bundled examples
# played headless, then the game: in a window when there is a display, else every bundled level
# played through from a fresh store by the headless demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release > /dev/null
# The command alone: the main job runs nothing else (scripts/test.sh builds the tests).
cmake --build --preset release -j "$(nproc)" --target tesslar
tesslar=build/release/app/tesslar
shopt -s nullglob
examples=(examples/*/)
for dir in "${examples[@]}"; do
  echo "== $dir"
  "$tesslar" validate "$dir"
  "$tesslar" run "$dir" --seconds 3 --prefs "$(mktemp -u)"
done
echo "main: ${#examples[@]} examples ran"
echo "== the bundled game"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$tesslar" play assets
else
  "$tesslar" demo assets
fi
