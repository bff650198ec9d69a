#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: the default build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the browser build (its engine's
# tests under node and the page in headless Chromium), then the fuzzers' seed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

# The default build without debug information (the ci preset): the same code and flags otherwise,
# in half the compile time.
echo "== default build"
cmake --preset ci > /dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== sanitizer build (clang, ASan + UBSan, with the fuzzers)"
cmake --preset debug > /dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

# About 9 minutes on 2 cores, its dependencies' one build (3.5 minutes) included.
if [ "${TESSLAR_SKIP_WEB:-0}" != 1 ]; then
  echo "== browser build (wasm: the engine's tests under node, then the page in headless Chromium)"
  bash scripts/web.sh --test
fi

if [ "${TESSLAR_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers: seed corpora and a short run each"
  for src in fuzz/*_fuzz.cpp; do
    TESSLAR_FUZZ_BUILD=build/debug bash fuzz/run.sh "$(basename "$src" .cpp)" "${TESSLAR_FUZZ_SECONDS:-30}"
  done
fi
