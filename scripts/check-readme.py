#!/usr/bin/env python3
"""Checks that the README says what the game says of itself.

The README quotes the game's `--help` text as an indented block after the
line that names the command; the block must be exactly what the game prints.

Usage: check-readme.py <game executable> <README.md>
"""

import subprocess
import sys

MARK = "Command line (`build/korvu04 --help` prints it):"


def quoted_help(text):
    lines = text.splitlines()
    try:
        at = lines.index(MARK)
    except ValueError:
        sys.exit(f"README: no line '{MARK}'")
    block = []
    for line in lines[at + 1:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    while block and not block[0]:
        block.pop(0)
    while block and not block[-1]:
        block.pop()
    return block


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    game, readme = sys.argv[1:]
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    done = subprocess.run([game, "--help"], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"{game} --help: exit {done.returncode}: {done.stderr}")
    printed = done.stdout.rstrip("\n").splitlines()
    quoted = quoted_help(text)
    if quoted != printed:
        import difflib
        diff = "\n".join(difflib.unified_diff(quoted, printed, "README", "korvu04 --help", lineterm=""))
        sys.exit(f"README's command line block differs from the game's --help:\n{diff}")
    print("README's command line block is the game's --help text")
    return 0


if __name__ == "__main__":
    sys.exit(main())
