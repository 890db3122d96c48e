#!/usr/bin/env python3
"""Finds the sources that cannot share a batch in a batched build and adds them
to cmake/unity-apart.txt: checks every batch of a configured build folder
(KORVU_UNITY=ON) with the compiler's syntax check, puts the sources that fail
apart, configures again and repeats until every batch passes. The batches
move as files come and go: check-unity-names.py (run by the tests) finds
clashing file-scope names before they meet in a batch.
Usage: unity-apart.py <build folder> [parallel checks]"""
import json, os, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1])
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
apart_file = os.path.join(root, "cmake", "unity-apart.txt")
error_at = re.compile(r"^(?:In file included from )?(?:\.\./|" + re.escape(root) + "/)((?:src|tests)/\S+?\.cpp):\d+(?::\d+)?[:,]")


def check(entry):
    # Drop the compiler cache launcher and the output options; keep the rest.
    cmd = entry["command"].split()
    while cmd and (cmd[0] == "env" or ("=" in cmd[0] and not cmd[0].startswith("-")) or cmd[0].endswith("ccache")):
        cmd.pop(0)
    out = []
    skip = False
    for a in cmd:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT"):
            skip = True
            continue
        if a in ("-MD", "-c"):
            continue
        out.append(a)
    out.append("-fsyntax-only")
    res = subprocess.run(out, cwd=entry["directory"], capture_output=True, text=True)
    culprits = set()
    if res.returncode != 0:
        # The source included from the batch whose text holds (or leads to) the
        # first error.
        last_source = None
        for line in res.stderr.splitlines():
            m = error_at.match(line)
            if m:
                last_source = m.group(1)
            if ": error:" in line and last_source:
                culprits.add(last_source)
                break
        if not culprits:
            sys.stderr.write(res.stderr[-3000:])
            raise SystemExit(f"a batch fails without a source to put apart: {entry['file']}")
    return culprits


while True:
    subprocess.run(["cmake", "-S", root, "-B", build], check=True, capture_output=True)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if "/unity/" in e["file"]]
    with ThreadPoolExecutor(jobs) as pool:
        found = set().union(*pool.map(check, entries)) if entries else set()
    if not found:
        print(f"every batch of {len(entries)} passes")
        break
    with open(apart_file) as f:
        known = set(l.strip() for l in f if l.strip() and not l.startswith("#"))
    new = sorted(found - known)
    if not new:
        raise SystemExit(f"batches still fail with sources already apart: {sorted(found)}")
    print("apart:", " ".join(new))
    with open(apart_file, "a") as f:
        f.write("".join(n + "\n" for n in new))
