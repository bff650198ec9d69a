#!/usr/bin/env bash
# Plays the bundled game's win-and-reload cycle headless (touch, complete the level, press next,
# every 3.5 s) and prints the peak RSS of a 3,600-frame run and of a FRAMES-frame run (default
# 216,000, an hour at 60 fps), and the growth net of the run records the dump keeps (the log up to
# its cap, analytics, haptics, sounds and scene loads, which grow with the run by design): those are
# counted in a dumped 3,600-frame run, scaled to FRAMES and sized as held in memory. Net growth
# points to a leak.
# Then KILLS times (default 50) it kills a run while it writes a large dump and checks that the
# next dump to the same file is written: no kill may leave anything that blocks it.
#   usage: scripts/soak.sh [TESSLAR] [FRAMES] [KILLS]
# With a sanitizer build's command (build/debug/app/tesslar) LeakSanitizer checks the long run at exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tesslar=${1:-$root/build/release/app/tesslar}
frames=${2:-216000}
kills=${3:-50}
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
"$tesslar" run "$root/assets" --frames 3600 --input "$work/input.json" --dump "$work/dump.json" >/dev/null 2>&1
records=$(python3 - "$work/dump.json" 3600 "$frames" <<'PY'
import json, sys
dump, short, long = json.load(open(sys.argv[1])), int(sys.argv[2]), int(sys.argv[3])
LOG_CAP = 100000

def heap(text):  # a std::string's own allocation: none up to 15 bytes, else malloc's 16-byte steps
    n = len(text.encode("utf-8", "surrogateescape"))
    return 0 if n <= 15 else (n + 1 + 8 + 15) // 16 * 16

def held(count, size):  # a vector grown by push_back holds the next power of two
    cap = 1
    while cap < count:
        cap *= 2
    return cap * size if count else 0

def estimate(scale):
    total = 0
    # sizeof of each record, and its strings' heap
    for key, size, strings in (("analytics", 80, ("report", "level")), ("haptics", 72, ("service", "kind")),
                               ("sounds", 104, ("path", "clip", "event")), ("sceneLoads", 16, ())):
        rows = dump.get(key, [])
        count = int(len(rows) * scale)
        per = sum(sum(heap(str(r.get(s, ""))) for s in strings) for r in rows) / max(len(rows), 1)
        total += held(count, size) + count * per
    log = dump.get("log", [])
    count = min(LOG_CAP, int(len(log) * scale))
    per = sum(heap(e.get("text", "")) for e in log) / max(len(log), 1)
    total += count * (48 + per)  # a deque's entries, in blocks of their own
    return total / 1024

print(round(estimate(long / short) - estimate(1)))
PY
)
echo "soak: peak RSS at frame 3600: ${short} KB; at frame ${frames}: ${long} KB; growth $((long - short)) KB," \
  "of which the run records about ${records} KB; net growth $((long - short - records)) KB"

# Kills during large dumps (a hundred snapshots, some 16 MB), at a random moment of a run's length:
# each is followed by a dump to the same target, which must succeed.
python3 -c 'import json; print(json.dumps([{"t": i / 60, "type": "snapshot", "label": str(i)} for i in range(100)]))' \
  >"$work/snapshots.json"
dumping=("$tesslar" run "$root/assets" --frames 120 --input "$work/snapshots.json" --dump "$work/big.json")
start=$(date +%s%N)
"${dumping[@]}" >/dev/null 2>&1
length_us=$(( ($(date +%s%N) - start) / 1000 + 1 ))
blocked=0
for ((i = 0; i < kills; ++i)); do
  "${dumping[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '0.%06d' $(( (RANDOM * 32768 + RANDOM) % length_us % 1000000 )))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  "$tesslar" run "$root/examples/score_counter" --frames 1 --dump "$work/big.json" >/dev/null 2>"$work/err" ||
    { blocked=$((blocked + 1)); cat "$work/err" >&2; }
done
left=$(find "$work" -maxdepth 1 -name 'big.json.tmp*' | wc -l)
echo "soak: ${kills} kills during dumps: ${blocked} later dumps refused, ${left} temporary files left behind"
(( blocked == 0 ))
