#!/usr/bin/env python3
"""Instruction counts of the benchmark pairs and of whole commands, under callgrind.

Counts repeat on a loaded machine where times do not. A benchmark counts only its measured loop
(bench/support/measure.hpp switches collection on around it), divided by the iterations run;
a command counts the whole process. Usage: bench/counts.py [BUILD_DIR] [NAME_FILTER]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/release"
FILTER = sys.argv[2] if len(sys.argv) > 2 else ""

# (binary, measured, baseline or None, goal): the goal reads against the ratio, or the count alone.
# "per item" divides by the work one iteration does (behaviours, calls, objects).
ITEMS = {"BM_Update10k": 10000, "BM_EventList8": 8, "BM_LoadScene200": 200, "BM_SleepingBoxes": 1024,
         "BM_PlaceColliders": 10000, "BM_MovingColliders/iterations:64": 1000}
PAIRS = [
    ("core_bench", "BM_Update10k", "BM_Update10k_Baseline", "(ours - baseline) per item <= 12"),
    ("core_bench", "BM_EventList8", "BM_EventList8_Baseline", "ratio <= 1.5"),
    ("core_bench", "BM_EventList8", "BM_EventList8_Inlined", "for reference: methods known at compile time"),
    ("scene_bench", "BM_LoadScene200", "BM_LoadScene200_Baseline", "a true reload"),
    # The same 2,560 casts on both sides (each of 256 rays ten times).
    ("physics_bench", "BM_Raycast/iterations:2560", "BM_Raycast_Baseline/iterations:2560", "ratio <= 1.3"),
    ("physics_bench", "BM_RaycastAfterMove/iterations:2560", "BM_RaycastAfterMove_Baseline/iterations:2560",
     "ratio <= 1.3"),
    ("physics_bench", "BM_SleepingBoxes", "BM_SleepingBoxes_Baseline", "ratio <= 1.5"),
    ("render_bench", "BM_DrawLevelFrame/real_time", "BM_DrawLevelFrame_Baseline/real_time", "no goal: the same drawing (ratio >= 1)"),
    ("render_bench", "BM_FirstScreenshot/iterations:2", "BM_Screenshot", "ratio <= 3 (each an empty shader cache)"),
    ("render_bench", "BM_WritePng", "BM_WritePng_Baseline", "no goal: a screenshot's encode"),
    ("physics_bench", "BM_PlaceColliders", "BM_PlaceColliders_Baseline", "ratio <= 1.5"),
    ("physics_bench", "BM_MovingColliders/iterations:64", "BM_MovingColliders_Baseline/iterations:64", "ratio <= 1.2"),
    ("scale_bench", "BM_LoadUnloadPlain/1000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadPlain/10000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadPlain/50000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadPlain/200000", None, "<= 1.25x the 1,000 figure"),
    ("scale_bench", "BM_LoadUnloadKit/1000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadKit/10000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadKit/50000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadKit/200000", None, "<= 1.25x the 1,000 figure"),
    ("scale_bench", "BM_LoadUnloadBody/1000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadBody/10000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadBody/50000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadBody/200000", None, "<= 1.25x the 1,000 figure"),
    ("scale_bench", "BM_LoadUnloadKitObject/1000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadKitObject/10000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadKitObject/50000", None, "per object flat"),
    ("scale_bench", "BM_LoadUnloadKitObject/200000", None, "<= 1.25x the 1,000 figure"),
    ("scale_bench", "BM_LoadKitFile/1000", None, "<= 50,000 per object"),
    ("scale_bench", "BM_LoadKitFile/10000", None, "<= 50,000 per object"),
    ("scale_bench", "BM_LoadKitFile/25000", None, "<= 50,000 per object, <= 1.25x the 1,000 figure"),
    ("scale_bench", "BM_LoadCollidersFile/1000", None, "per collider"),
    ("scale_bench", "BM_LoadCollidersFile/10000", None, "<= 1.25x the 1,000 figure"),
]
COMMANDS = [
    (["app/tesslar", "--version"], "<= 20 M", None),
    (["app/tesslar", "run", "assets", "--frames", "1"], "<= 20 M", None),
    # A full-size screenshot of a level (EGL, llvmpipe on the measuring thread), with a private
    # shader cache: empty, and warmed by one run first. The goals are what OSMesa took.
    (["app/tesslar", "run", "assets", "--scene", "level14", "--frames", "3", "--screenshot", "SHOT"],
     "<= 3,540 M (OSMesa, empty cache)", "empty"),
    (["app/tesslar", "run", "assets", "--scene", "level14", "--frames", "3", "--screenshot", "SHOT"],
     "<= 1,348 M (OSMesa, warm cache)", "warm"),
]

# One frame of a run: the difference between a long and a short run, over the extra frames.
HERE = os.path.dirname(os.path.abspath(__file__))
DRAG = ["--scene", "level05", "--input", os.path.join(HERE, "drag_level05.json")]
IDLE_COLLIDERS = 10000
FRAMES = [
    ("level05 dragged frame", ["run", "assets"] + DRAG, 60, 120, "<= 50,000"),
    # The same frame with idle colliders added far off the board: the difference is their cost.
    (f"level05 + {IDLE_COLLIDERS:,} idle colliders", ["run", "IDLE_ASSETS"] + DRAG, 60, 120,
     f"<= {10 * IDLE_COLLIDERS:,} over the plain frame"),
]

# The state dump: a run with it less the same run without, over the dump's bytes.
DUMP = ("dump of run assets --frames 1", ["run", "assets", "--frames", "1"], "<= 20 a byte")

# The software rasteriser draws on threads of its own, which callgrind leaves out of a measured
# loop; without them it draws on the thread that measures.
ENV = {"render_bench": {"LP_NUM_THREADS": "0"}}


def idle_assets(root):
    """A copy of assets/ whose level05 holds IDLE_COLLIDERS static box colliders nothing touches."""
    out = os.path.join(root, "assets")
    shutil.copytree(os.path.join(HERE, "..", "assets"), out)
    path = os.path.join(out, "scenes", "level05.scene.json")
    scene = json.load(open(path))
    side = 100
    for i in range(IDLE_COLLIDERS):
        scene["objects"].append({"name": f"idle{i}", "position": [1000 + 2 * (i % side), 0, 1000 + 2 * (i // side)],
                                 "components": [{"type": "BoxCollider"}]})
    json.dump(scene, open(path, "w"))
    return out


def callgrind(cmd, measured_only, env=None):
    with tempfile.NamedTemporaryFile(suffix=".out", delete=False) as f:
        out = f.name
    args = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
    if measured_only:
        args.append("--collect-atstart=no")
    proc = subprocess.run(args + cmd, capture_output=True, text=True, env={**os.environ, **(env or {})})
    text = open(out).read()
    os.unlink(out)
    m = re.search(r"^(?:summary|totals):\s+(\d+)", text, re.M)
    ir = int(m.group(1)) if m else 0
    it = re.search(r"measured-iterations (\d+)", proc.stderr)
    return ir, (int(it.group(1)) if it else 1), proc.returncode


def per_iteration(binary, name):
    ir, iters, rc = callgrind([os.path.join(BUILD, "bench", binary), f"--benchmark_filter=^{name}$",
                               "--benchmark_min_time=0.01"], True, ENV.get(binary))
    if rc != 0 or iters == 0:
        return None
    return ir / iters


def size_of(name):
    # The scale family's size is its argument.
    m = re.search(r"/(\d+)$", name)
    return int(m.group(1)) if m else ITEMS.get(name, 1)


def main():
    print(f"{'benchmark':42} {'instr/iter':>14} {'baseline':>14} {'ratio':>7} {'per item':>10} {'over/item':>10}  goal")
    for binary, name, base, goal in PAIRS:
        if FILTER not in name:
            continue
        a = per_iteration(binary, name)
        b = per_iteration(binary, base) if base else None
        ratio = f"{a / b:7.2f}" if a and b else "      -"
        item = f"{a / size_of(name):10.1f}" if a else "         -"
        # What our layer adds to each item, for goals that read as an overhead.
        over = f"{(a - b) / size_of(name):10.1f}" if a and b else "         -"
        print(f"{name:42} {a or 0:14.0f} {b or 0:14.0f} {ratio} {item} {over}  {goal}", flush=True)
    for cmd, goal, cache in COMMANDS:
        if FILTER and FILTER not in " ".join(cmd):
            continue
        with tempfile.TemporaryDirectory() as tmp:
            cmd = [os.path.join(BUILD, cmd[0])] + [os.path.join(tmp, "shot.png") if c == "SHOT" else c for c in cmd[1:]]
            env = {"MESA_SHADER_CACHE_DIR": os.path.join(tmp, "cache"), "LP_NUM_THREADS": "0"} if cache else None
            ir, _, _ = callgrind(cmd, False, env)
            # Warmed under valgrind too (the cache's keys hold the processor's features), until two
            # runs agree: Mesa keys a shader's later variants by the shader as its first compile in
            # the process left it, so a frame with several variants of one shader fills the cache over
            # as many runs.
            for _ in range(6 if cache == "warm" else 0):
                again, _, _ = callgrind(cmd, False, env)
                steady = abs(again - ir) <= ir // 100
                ir = again
                if steady:
                    break
        label = " ".join(["tesslar"] + cmd[1:]).replace(tmp, "T") + (f" ({cache} cache)" if cache else "")
        print(f"{label[:42]:42} {ir:14d} {'':14} {'':7} {'':10} {'':10}  {goal}", flush=True)
    frames = {}
    with tempfile.TemporaryDirectory() as tmp:
        for label, cmd, short, long, goal in FRAMES:
            if FILTER and FILTER not in label:
                continue
            if "IDLE_ASSETS" in cmd:
                cmd = [idle_assets(tmp) if c == "IDLE_ASSETS" else c for c in cmd]
            tesslar = os.path.join(BUILD, "app", "tesslar")
            a, _, _ = callgrind([tesslar] + cmd + ["--frames", str(short)], False)
            b, _, _ = callgrind([tesslar] + cmd + ["--frames", str(long)], False)
            frame = (b - a) / (long - short)
            frames[label] = frame
            plain = frames.get(FRAMES[0][0])
            over = f"{frame - plain:+14.0f}" if plain is not None and label != FRAMES[0][0] else f"{'':14}"
            print(f"{label:42} {frame:14.0f} {over} {'':7} {'':10} {'':10}  {goal}", flush=True)
        label, cmd, goal = DUMP
        if not FILTER or FILTER in label:
            tesslar = os.path.join(BUILD, "app", "tesslar")
            dump = os.path.join(tmp, "dump.json")
            a, _, _ = callgrind([tesslar] + cmd, False)
            b, _, _ = callgrind([tesslar] + cmd + ["--dump", dump], False)
            size = os.path.getsize(dump)
            print(f"{label:42} {b - a:14d} {'':14} {'':7} {(b - a) / size:10.1f} {'':10}  {goal} ({size:,} bytes)", flush=True)


if __name__ == "__main__":
    main()
