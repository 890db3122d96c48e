#!/usr/bin/env bash
# Checks that C++ sources are formatted as .clang-format says. On a branch it
# checks the files changed since the branch left main (committed or not); on
# main, with --all, or without a main branch, every tracked source.
# Usage: check-format.sh [--all]
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (make deps installs it)" >&2
  exit 2
fi

pattern='\.(h|hpp|cpp|inl)$'
files=()
base=""
branch=$(git symbolic-ref --short -q HEAD || true)
if [ "${1:-}" != "--all" ] && [ -n "$branch" ] && [ "$branch" != main ] &&
   git rev-parse --verify -q main >/dev/null; then
  base=$(git merge-base HEAD main)
fi
if [ -n "$base" ]; then
  mapfile -t files < <({ git diff --name-only --diff-filter=ACMR "$base"; git ls-files --others --exclude-standard; } |
                        grep -E "$pattern" | sort -u)
else
  mapfile -t files < <(git ls-files | grep -E "$pattern")
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "format check: no sources to check"
  exit 0
fi
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format check passed (${#files[@]} files)"
else
  echo "Not formatted; run 'make format'." >&2
  exit 1
fi
