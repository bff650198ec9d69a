#!/usr/bin/env python3
"""Draws each group's examples side by side into docs/images/examples-GROUP.png.

    python3 scripts/example_pictures.py build/release/app/tesslar

Each example is run headless to a frame where it shows what it does, drawn offscreen, shrunk to
a 270 x 480 tile (a landscape example 270 wide, centred in it), and the tiles are put in a row.
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

from png_rows import read_png, write_png

ROOT = Path(__file__).resolve().parent.parent
TILE_W, TILE_H, GAP = 270, 480, 6
BACKGROUND = (24, 26, 32)

# group: [(example, frame)], in the order of the group's page.
GROUPS = {
    "basics": [("score_counter", 180), ("timer_chain", 84), ("condition_branch", 30),
               ("event_broadcast", 180), ("stored_value", 60)],
    "animations": [("bouncing_collectible", 45), ("door_sliding", 105), ("platform_path", 100),
                   ("title_screen", 150)],
    "physics": [("trigger_door", 150), ("ball_kick", 90), ("camera_framing", 120), ("sound_cycle", 100)],
    "input-ui": [("drag_sort", 20), ("swipe_ball", 60), ("joystick_character", 30), ("score_label", 200),
                 ("health_bar", 40)],
    "objects": [("spawn_pool", 100), ("level_controller", 100), ("parallax_background", 120),
                ("slow_motion", 90)],
    "ai-effects": [("guards_maze", 600), ("car_track", 200), ("laser_mirrors", 30), ("cutting_toy", 90)],
}


def shrink(rows, factor):
    """The mean of each factor x factor block."""
    out = []
    for y in range(0, len(rows) - factor + 1, factor):
        line = []
        for x in range(0, len(rows[0]) - factor + 1, factor):
            block = [rows[y + j][x + i] for j in range(factor) for i in range(factor)]
            line.append(tuple(sum(p[k] for p in block) // len(block) for k in range(3)))
        out.append(line)
    return out


def tile(tesslar, example, frame, work):
    project = ROOT / "examples" / example
    size = json.loads((project / "project.json").read_text()).get("settings", {}).get("screen", [1080, 1920])
    wide = size[0] > size[1]
    expected = json.loads((project / "expected.json").read_text())
    script = expected.get("input") or next((r["input"] for r in expected.get("runs", []) if "input" in r), None)
    # Drawn at twice the tile and shrunk; an input script is in the project's screen pixels, so
    # with one it is drawn at that size (four times the tile).
    factor = 4 if script else 2
    height = TILE_W * size[1] // size[0] if wide else TILE_H
    cmd = [str(tesslar), "run", str(project), "--frames", str(frame), "--screen",
           f"{TILE_W * factor}x{height * factor}", "--screenshot", str(work / f"{example}.png")]
    if script:
        cmd += ["--input", str(project / script)]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rows = shrink(read_png(work / f"{example}.png"), factor)
    if wide:  # centred in the tile
        blank = [BACKGROUND] * TILE_W
        pad = (TILE_H - len(rows)) // 2
        rows = [blank] * pad + rows + [blank] * (TILE_H - len(rows) - pad)
    return rows


def main():
    tesslar = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/release/app/tesslar")
    out = ROOT / "docs" / "images"
    with tempfile.TemporaryDirectory() as tmp:
        for group, examples in GROUPS.items():
            tiles = [tile(tesslar, name, frame, Path(tmp)) for name, frame in examples]
            rows = []
            for y in range(TILE_H):
                line = []
                for i, t in enumerate(tiles):
                    if i:
                        line += [BACKGROUND] * GAP
                    line += t[y]
                rows.append(line)
            write_png(out / f"examples-{group}.png", rows)
            print(out / f"examples-{group}.png")


if __name__ == "__main__":
    main()
