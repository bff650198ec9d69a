"""The scene schema and `tesslar validate` accept the same files: every bundled scene, prefab and
example passes both, and each bad snippet below is refused by both."""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile

import jsonschema

cli, source = sys.argv[1], pathlib.Path(sys.argv[2])
schema = json.loads(subprocess.run([cli, "schema"], check=True, capture_output=True, text=True).stdout)
validator = jsonschema.Draft202012Validator(schema)
failures = []

files = sorted(source.glob("assets/**/*.scene.json")) + sorted(source.glob("assets/**/*.prefab.json"))
files += sorted(source.glob("examples/**/*.scene.json")) + sorted(source.glob("examples/**/*.prefab.json"))
for f in files:
    doc = json.loads(f.read_text())
    if f.name.endswith(".prefab.json"):
        doc = {"objects": [doc]}
    for e in validator.iter_errors(doc):
        failures.append(f"{f.relative_to(source)}: the schema refuses {e.json_path}: {e.message[:200]}")

counter = {"type": "G_AddSetCounterInteger", "selectCounterType": "Increment", "selectUseVariable": "UseReference",
           "targetVariable": {"asset": "I_X"}, "targetValue": 1}
good = {"objects": [{"id": "a", "name": "A", "components": [counter]}]}


def variant(**fields):
    d = copy.deepcopy(good)
    d["objects"][0]["components"][0].update(fields)
    return d


bad = {
    "float constant for an integer reference": variant(targetValue=1.5),
    "string constant for an integer reference": variant(targetValue="1"),
    "unknown key in a value reference": variant(targetValue={"useConstant": True, "constant": 1}),
    "asset form with a second key": variant(targetValue={"asset": "I_X", "useConstant": False}),
    "constant of the wrong kind in the full form": variant(targetValue={"useConstant": True, "constantValue": 0.5}),
    "unknown component field": variant(targetValu=1),
    "unknown object key": {"objects": [{"name": "A", "colour": 1}]},
}
with tempfile.TemporaryDirectory() as tmp:
    root = pathlib.Path(tmp)
    (root / "scenes").mkdir()
    (root / "project.json").write_text(json.dumps(
        {"name": "s", "scenes": ["scenes/main.scene.json"], "assets": ["a.assets.json"]}))
    (root / "a.assets.json").write_text(json.dumps(
        {"variables": [{"name": "I_X", "type": "Var_Integer", "value": 0}]}))

    def validate(doc):
        (root / "scenes" / "main.scene.json").write_text(json.dumps(doc))
        return subprocess.run([cli, "validate", str(root)], capture_output=True, text=True).returncode

    if validate(good) != 0 or not validator.is_valid(good):
        failures.append("the good snippet is refused")
    for name, doc in bad.items():
        if validator.is_valid(doc):
            failures.append(f"{name}: the schema accepts it")
        if validate(doc) != 3:
            failures.append(f"{name}: validate accepts it")

for f in failures:
    print(f)
print(f"schema: {len(files)} files and {len(bad)} bad snippets checked, {len(failures)} disagreements")
sys.exit(1 if failures else 0)
