#!/usr/bin/env bash
# Builds a fuzz target in build/fuzz, replays its seed corpus, then fuzzes a fresh copy of the
# seeds for SECONDS seconds (default 30). With --merge, the inputs that found new coverage are
# merged back into the seed corpus (only those that add coverage), so they are not lost.
#   usage: fuzz/run.sh [--merge] TARGET [SECONDS]      e.g. fuzz/run.sh --merge json_fuzz 30
# Seeds live in fuzz/corpus/NAME for TARGET NAME_fuzz; fuzz/NAME.dict is used when it exists.
# Crashes and slow inputs are written to build/fuzz/artifacts/TARGET/.
set -euo pipefail

merge=0
if [[ ${1:-} == --merge ]]; then
  merge=1
  shift
fi
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 [--merge] TARGET [SECONDS]" >&2
  exit 2
fi
target=$1
seconds=${2:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/fuzz
name=${target%_fuzz}
seeds=$root/fuzz/corpus/$name
if [[ ! -d $seeds ]]; then
  echo "$0: no seed corpus at $seeds" >&2
  exit 2
fi

# TESSLAR_FUZZ_BUILD names an already configured fuzzing build (the debug preset is one).
if [[ -n ${TESSLAR_FUZZ_BUILD:-} ]]; then
  build=$(cd "$TESSLAR_FUZZ_BUILD" && pwd)
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTESSLAR_FUZZ=ON -DTESSLAR_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "$target"
bin=$build/fuzz/$target

echo "== $target: replaying $(find "$seeds" -type f | wc -l) seeds"
find "$seeds" -type f -print0 | xargs -0 "$bin" >"$build/$target.replay.log" 2>&1 ||
  { cat "$build/$target.replay.log"; echo "$0: a seed fails" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$seeds"/* "$work"/
artifacts=$build/artifacts/$target/
mkdir -p "$artifacts"
args=(-timeout=2 -rss_limit_mb=512 -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts")
[[ -f $root/fuzz/$name.dict ]] && args+=(-dict="$root/fuzz/$name.dict")

# ASan's default 256 MB quarantine alone brings a grown corpus close to the 512 MB limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
echo "== $target: fuzzing for $seconds s"
"$bin" "${args[@]}" "$work"

if (( merge )); then
  before=$(find "$seeds" -type f | wc -l)
  "$bin" -merge=1 -timeout=2 -rss_limit_mb=512 "$seeds" "$work" >"$build/$target.merge.log" 2>&1 ||
    { cat "$build/$target.merge.log"; echo "$0: merging failed" >&2; exit 1; }
  echo "== $target: merged $(( $(find "$seeds" -type f | wc -l) - before )) new entries into $seeds"
fi
