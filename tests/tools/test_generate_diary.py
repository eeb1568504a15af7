"""generate-diary's command line: --help answers, unknown options are refused, and neither
leaves a file behind; a file name and a scale still make a diary.

Usage: test_generate_diary.py GENERATE_DIARY
"""

import json
import os
import subprocess
import sys
import tempfile

program = os.path.abspath(sys.argv[1])
failures = []


def run(*args, cwd):
    return subprocess.run([program, *args], cwd=cwd, capture_output=True, text=True, timeout=120)


def check(condition, what):
    if not condition:
        failures.append(what)


# (arguments, exit status, text expected on standard output, on standard error)
cases = [
    (["--help"], 0, "usage:", ""),
    (["-h"], 0, "usage:", ""),
    (["out.json", "--help"], 0, "usage:", ""),
    (["--scale=0.1", "out.json"], 2, "", "unknown option --scale=0.1"),
    (["-x"], 2, "", "unknown option -x"),
    (["out.json", "0.01", "--verbose"], 2, "", "unknown option --verbose"),
    ([], 2, "", "usage:"),
    (["out.json", "0.01", "extra"], 2, "", "usage:"),
    (["out.json", "2"], 2, "", "scale must be"),
]
for args, status, out, err in cases:
    with tempfile.TemporaryDirectory() as folder:
        done = run(*args, cwd=folder)
        name = " ".join(args) or "(no arguments)"
        check(done.returncode == status, f"{name}: exit status {done.returncode}, not {status}")
        check(out in done.stdout, f"{name}: {out!r} not on standard output: {done.stdout!r}")
        check(err in done.stderr, f"{name}: {err!r} not on standard error: {done.stderr!r}")
        check(os.listdir(folder) == [], f"{name}: left {os.listdir(folder)}")

# A small data set, and one into a file whose name begins with '-' after "--".
for args, file in [(["small.json", "0.01"], "small.json"), (["--", "-dash.json", "0.01"], "-dash.json")]:
    with tempfile.TemporaryDirectory() as folder:
        done = run(*args, cwd=folder)
        check(done.returncode == 0, f"{args}: exit status {done.returncode}: {done.stderr}")
        check(os.listdir(folder) == [file], f"{args}: made {os.listdir(folder)}")
        if done.returncode == 0:
            with open(os.path.join(folder, file), encoding="utf-8") as diary:
                data = json.load(diary)
            check(data.get("version") == 1 and len(data.get("entries", [])) > 0,
                  f"{args}: no diary")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
