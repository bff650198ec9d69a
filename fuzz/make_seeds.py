#!/usr/bin/env python3
"""Makes the fuzzers' dictionaries and seeds from what designers write: every registered type,
field, method and enumeration member (from `tesslar components --json`), the keys of the scene,
project and input formats, and the bundled game's and the examples' scenes and input scripts.
Run it again when the kit or the examples change:

    python3 fuzz/make_seeds.py build/ci/app/tesslar
"""
import json
import pathlib
import shutil
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parent.parent
cli = sys.argv[1] if len(sys.argv) > 1 else str(root / "build/ci/app/tesslar")
registry = json.loads(subprocess.run([cli, "components", "--json"], check=True, capture_output=True, text=True).stdout)

FORMAT_KEYS = ["objects", "id", "name", "active", "layer", "tag", "position", "rotation", "scale", "components",
               "children", "prefab", "override", "type", "enabled", "ref", "path", "asset", "component", "target",
               "method", "arg", "targetEvents", "constantValue", "useConstant", "variable", "scenes", "assets",
               "layers", "tags", "settings", "fixedTimestep", "gravity", "screen", "layerCollisionMatrix",
               "variables", "events", "materials", "textures", "sprites", "sounds", "file", "value", "colors"]
INPUT_KEYS = ["t", "type", "screen", "world", "id", "phase", "name", "value", "target", "component", "method", "arg",
              "asset", "label"]
INPUT_TYPES = ["pointer_down", "pointer_move", "pointer_up", "touch", "axis", "call", "set", "set_active", "enable",
               "time_scale", "snapshot"]
INPUT_WORDS = ["began", "moved", "stationary", "ended", "canceled", "Horizontal", "Vertical", "box", "cam", "Box",
               "Main Camera", "BoxCollider2D", "Camera", "SetActive", "enabled"]


def token(text):
    """A libFuzzer dictionary entry: quotes and backslashes escaped, other bytes as \\xNN."""
    out = ""
    for b in text.encode("utf-8"):
        c = chr(b)
        out += "\\" + c if c in '"\\' else c if 0x20 <= b < 0x7F else f"\\x{b:02X}"
    return '"' + out + '"'


def write_dict(path, header, words):
    seen, lines = set(), [f"# {header} Made by fuzz/make_seeds.py; do not edit."]
    for w in words:
        t = token(w)
        if w and t not in seen:
            seen.add(t)
            lines.append(t)
    path.write_text("\n".join(lines) + "\n")
    return len(seen)


scene_words = []
for key in FORMAT_KEYS:
    scene_words += [json.dumps(key) + ":"]
for t in registry["types"]:
    scene_words.append(json.dumps(t["name"]))
    for f in t.get("fields", []):
        scene_words.append(json.dumps(f["name"]) + ":")
    for m in t.get("methods", []):
        scene_words.append(json.dumps(m["name"]))
for e in registry["enumerations"]:
    scene_words += [json.dumps(m) for m in e["members"]]
n_scene = write_dict(root / "fuzz/scene.dict", "Keys, type, field, method and member names of scene files.", scene_words)
n_input = write_dict(root / "fuzz/input.dict", "Keys, event types and names of input scripts.",
                     [json.dumps(k) + ":" for k in INPUT_KEYS] + [json.dumps(w) for w in INPUT_TYPES + INPUT_WORDS])


def copy_seeds(kind, files):
    out = root / "fuzz/corpus" / kind
    made = 0
    for f in files:
        rel = f.relative_to(root)
        name = "-".join(rel.parts[:-1]).replace("/", "-") + "-" + f.name
        shutil.copyfile(f, out / name)
        made += 1
    return made


scenes = sorted((root / "assets/scenes").glob("*.scene.json")) + sorted(root.glob("examples/*/scenes/*.scene.json"))
inputs = [f for f in sorted(root.glob("examples/*/*.json"))
          if f.name not in ("project.json", "expected.json") and not f.name.endswith(".assets.json")]
print(f"scene.dict: {n_scene} tokens; input.dict: {n_input} tokens; "
      f"{copy_seeds('scene', scenes)} scene seeds; {copy_seeds('input', inputs)} input seeds")
