#!/usr/bin/env bash
# Plays the bundled game's win-and-reload cycle headless (touch, complete the level, press next,
# every 3.5 s) and prints the peak RSS of a 3,600-frame run and of a FRAMES-frame run (default
# 216,000, an hour at 60 fps). Growth beyond the run records the dump keeps points to a leak.
#   usage: scripts/soak.sh [TESSLAR] [FRAMES]
# With a sanitizer build's command (build/debug/app/tesslar) LeakSanitizer checks the long run at exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tesslar=${1:-$root/build/release/app/tesslar}
frames=${2:-216000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$frames" >"$work/input.json" <<'PY'
import json, sys
frames = int(sys.argv[1])
events, t = [], 0.0
while t * 60 < frames:
    events += [
        {"t": t + 0.5, "type": "touch", "id": 0, "phase": "began", "screen": [540, 700]},
        {"t": t + 0.6, "type": "touch", "id": 0, "phase": "ended", "screen": [540, 700]},
        {"t": t + 1.0, "type": "call", "target": "game", "component": "GameManager", "method": "Level_complete_actions"},
        {"t": t + 3.2, "type": "pointer_down", "screen": [540, 600]},
        {"t": t + 3.3, "type": "pointer_up", "screen": [540, 600]},
    ]
    t += 3.5
json.dump(events, sys.stdout)
PY

rss() {  # peak RSS in KB of one run of N frames
  /usr/bin/time -f "%M" -o "$work/time" "$tesslar" run "$root/assets" --frames "$1" \
    --input "$work/input.json" --prefs "$work/prefs.sqlite" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; echo "soak: the run failed" >&2; exit 1; }
  rm -f "$work/prefs.sqlite"
  cat "$work/time"
}
short=$(rss 3600)
long=$(rss "$frames")
echo "soak: peak RSS at frame 3600: ${short} KB; at frame ${frames}: ${long} KB; growth $((long - short)) KB"
