#!/usr/bin/env bash
# Two builds of one commit in two folders give the same library bytes: puts
# the commit (default HEAD) in two folders of different depth, builds the
# library alone in each, without a compiler cache, with SOURCE_DATE_EPOCH at
# the commit's time as a packager sets it, and compares the two
# libvantrel.so.
#   scripts/check_reproducible.sh [COMMIT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Resolved once: a commit made meanwhile must not become the second build.
commit="$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct "$commit")"
export SOURCE_DATE_EPOCH
libraries=()
for place in "$work/one" "$work/the/second/place"; do
  mkdir -p "$place"
  git -C "$root" archive "$commit" | tar -x -C "$place"
  cmake -S "$place" -B "$place/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
    -DVANTREL_BUILD_BENCH=OFF >"$work/configure.txt" 2>&1 || { cat "$work/configure.txt"; exit 1; }
  cmake --build "$place/build" --target vantrel >"$work/build.txt" 2>&1 || { tail -n 30 "$work/build.txt"; exit 1; }
  libraries+=("$(readlink -f "$place/build/libvantrel.so")")
done
if ! cmp -s "${libraries[0]}" "${libraries[1]}"; then
  echo "reproducible build: the two builds of $commit differ; strings only one of them holds:"
  diff <(strings "${libraries[0]}" | sort -u) <(strings "${libraries[1]}" | sort -u) | grep '^[<>]' | head -n 20
  exit 1
fi
echo "reproducible build: two builds of $commit in two folders give the same $(basename "${libraries[0]}")"
