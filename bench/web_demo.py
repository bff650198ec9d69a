#!/usr/bin/env python3
"""The headless demo of every bundled level, native and wasm side by side.

    bench/web_demo.py [NATIVE_BUILD [WEB_BUILD]] [--runs N]

Runs `tesslar demo` of the native build (default build/release, else build/ci) and of the browser
build under node (build/web) in turns, N times each (default 7), and prints the median wall time
of each whole process (the fastest run) and their ratio (the goal: wasm within 2x). Node's start is measured apart
(`tesslar --version`), since a page pays it once, not per level.
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    args = sys.argv[1:]
    runs = 7
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    native_dir = args[0] if args else next(
        (d for d in ("build/release", "build/ci") if os.path.exists(os.path.join(ROOT, d, "app/tesslar"))),
        "build/release")
    web_dir = args[1] if len(args) > 1 else "build/web"
    native = [os.path.join(ROOT, native_dir, "app/tesslar")]
    wasm = ["node", "--no-experimental-fetch", os.path.join(ROOT, web_dir, "app/tesslar.js")]
    for cmd in (native, wasm):
        if not os.path.exists(cmd[-1]):
            sys.exit(f"web_demo: {cmd[-1]} is missing; build it first (cmake --build --preset ..., scripts/web.sh)")
    env = dict(os.environ, HOME=os.path.join(ROOT, "build/web/bench-home"))
    os.makedirs(env["HOME"], exist_ok=True)

    def timed(cmd):
        start = time.perf_counter()
        out = subprocess.run(cmd, cwd="/tmp", env=env, capture_output=True, text=True)
        took = time.perf_counter() - start
        if out.returncode != 0:
            sys.exit(f"web_demo: {' '.join(cmd)} exited {out.returncode}: {out.stderr.strip()}")
        return took, out.stdout

    results = {"native": [], "wasm": [], "native start": [], "wasm start": []}
    summary = {}
    for _ in range(runs):
        for name, cmd in (("native", native), ("wasm", wasm)):
            took, out = timed(cmd + ["demo"])
            results[name].append(took)
            summary[name] = out.strip().splitlines()[-1]
            results[name + " start"].append(timed(cmd + ["--version"])[0])
    # The fastest run of each: the machine's other work only ever adds time.
    med = {k: min(v) for k, v in results.items()}
    for name in ("native", "wasm"):
        print(f"{name:7s} demo {med[name] * 1000:8.1f} ms   start alone {med[name + ' start'] * 1000:6.1f} ms   "
              f"({summary[name]})")
    ratio = med["wasm"] / med["native"]
    work = (med["wasm"] - med["wasm start"]) / max(med["native"] - med["native start"], 1e-9)
    print(f"wasm/native: {ratio:.2f}x for the whole process, {work:.2f}x without the start (goal: 2x)")


if __name__ == "__main__":
    main()
