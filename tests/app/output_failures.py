"""Every subcommand that writes says so when the writing fails: standard output into a full device
or closed, and a file target that is a full device or a link. Each case must end non-zero with a
line on stderr, never print raw control bytes, and a link target's file must stay as it was. Also
the seeds a number parser would clamp or wrap are usage errors."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

cli, source = sys.argv[1], pathlib.Path(sys.argv[2])
work = pathlib.Path(tempfile.mkdtemp(prefix="tesslar-output-"))
failures = []

example = str(source / "examples" / "score_counter")
levels = work / "levels"
levels.mkdir()
shutil.copy(sorted((source / "levels").glob("*.level"))[0], levels)
project = work / "project"
shutil.copytree(source / "assets", project)

# Subcommands whose output is standard output.
printing = {
    "run --dump -": ["run", example, "--frames", "5", "--dump", "-"],
    "validate": ["validate", example],
    "components": ["components"],
    "components --json": ["components", "--json"],
    "schema": ["schema"],
    "events": ["events", example],
    "events --format dot": ["events", example, "--format", "dot"],
    "level solve": ["level", "solve", str(levels)],
    "demo": ["demo", "--levels", "1"],
}
# Subcommands that write a file: the command line for a given target.
writing = {
    "run --dump FILE": lambda t: ["run", example, "--frames", "5", "--dump", t],
    "run --screenshot FILE": lambda t: ["run", example, "--frames", "1", "--screen", "54x96", "--screenshot", t],
    "level solve --doc FILE": lambda t: ["level", "solve", str(levels), "--doc", t],
}


def run(name, args, close_stdout=False, stdout=subprocess.DEVNULL):
    env = dict(os.environ, HOME=str(work / "home"), XDG_DATA_HOME=str(work / "data"))
    try:
        p = subprocess.run([cli] + args, stdout=stdout, stderr=subprocess.PIPE, env=env, timeout=60,
                           preexec_fn=(lambda: os.close(1)) if close_stdout else None)
    except subprocess.TimeoutExpired:
        failures.append(f"{name}: still running after 60 s")
        return None, 
    err = p.stderr.decode("utf-8", "replace")
    if p.returncode == 0:
        failures.append(f"{name}: exit 0")
    elif not err.strip():
        failures.append(f"{name}: exit {p.returncode} without a word on stderr")
    if any(c in err for c in "\x1b\x07\x00"):
        failures.append(f"{name}: a control byte on stderr")
    return p.returncode, err


with open("/dev/full", "wb") as full:
    for name, args in printing.items():
        run(f"{name} > /dev/full", args, stdout=full)
        run(f"{name} >&-", args, close_stdout=True)

victim = work / "victim.txt"
for name, make in writing.items():
    run(f"{name} with /dev/full", make("/dev/full"))
    victim.write_text("precious")
    link = work / "link"
    link.unlink(missing_ok=True)
    link.symlink_to(victim)
    code, err = run(f"{name} as a link", make(str(link)))
    if victim.read_text() != "precious" or not link.is_symlink():
        failures.append(f"{name} as a link: the link or the file it names was changed")
    if "symbolic link" not in err:
        failures.append(f"{name} as a link: the refusal does not say why: {err.strip()[:200]}")

# A FIFO that nobody reads as a target is refused within its wait, not waited on for ever; one as
# an input (a level file, the project file) is refused at once.
fifo = work / "fifo"
os.mkfifo(fifo)
for name, make in writing.items():
    run(f"{name} as a FIFO nobody reads", make(str(fifo)))
fifo_levels = work / "fifo-levels"
fifo_levels.mkdir()
os.mkfifo(fifo_levels / "01-fifo.level")
run("level solve of a FIFO level file", ["level", "solve", str(fifo_levels / "01-fifo.level")])
run("level build of a FIFO level file", ["level", "build", str(fifo_levels), str(project)])
run("level solve of a device", ["level", "solve", "/dev/zero"])

# level build: a target among its outputs that is a link refuses the whole build before writing.
scenes = project / "scenes"
before = {p.name: p.read_bytes() for p in scenes.iterdir() if p.is_file()}
(project / "project.json").rename(project / "project-real.json")
(project / "project.json").symlink_to(project / "project-real.json")
code, err = run("level build with project.json a link", ["level", "build", str(levels), str(project)])
after = {p.name: p.read_bytes() for p in scenes.iterdir() if p.is_file()}
if after != before:
    failures.append("level build with project.json a link: scenes were rewritten before the refusal")

for seed in ["18446744073709551616", "99999999999999999999999", "-1", "1e3", ""]:
    code, err = run(f"run --seed {seed!r}", ["run", example, "--frames", "1", "--seed", seed])
    if code != 2 or "--seed" not in err:
        failures.append(f"run --seed {seed!r}: exit {code}, not a usage error naming --seed")
# The parser quotes the command line in its messages: as text, never as terminal controls.
run("an unknown argument with control bytes", ["run", example, "--frames", "1", "\x1b]0;title\x07"])
run("a bad number with control bytes", ["run", example, "--frames", "\x1b[2J"])
env = dict(os.environ, HOME=str(work / "home"))
if subprocess.run([cli, "run", example, "--frames", "1", "--seed", "18446744073709551615"], env=env,
                  stdout=subprocess.DEVNULL).returncode != 0:
    failures.append("run --seed 2^64-1: refused")

shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print(f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
