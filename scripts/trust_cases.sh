#!/usr/bin/env bash
# The trust corpus (pairs with a known delay, every frame scored) on this
# checkout's release build. Fails on any failing case not listed in
# tests/trust/known_failures.txt, and on a listed case that holds now (the
# list only shrinks: take its line out).
#   usage: scripts/trust_cases.sh [name-substring]
#   VANTREL_TRUST_CASES: the corpus folder (default: ../shared/trust-cases
#   beside the checkout or one level up).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd)
corpus=${VANTREL_TRUST_CASES:-}
if [ -z "$corpus" ]; then
  for c in ../shared/trust-cases ../../shared/trust-cases; do
    [ -x "$c/run.sh" ] && corpus=$(cd "$c" && pwd) && break
  done
fi
if [ -z "$corpus" ] || [ ! -x "$corpus/run.sh" ]; then
  echo "trust_cases: no trust corpus found (set VANTREL_TRUST_CASES)" >&2
  exit 1
fi
[ -x build/release/tools/vantrel-host ] || { echo "trust_cases: no release build in $checkout/build/release" >&2; exit 1; }
known=tests/trust/known_failures.txt
log=$(mktemp); trap 'rm -f "$log"' EXIT
"$corpus/run.sh" "$checkout" "${1:-}" > "$log" 2>&1 || true
cat "$log"
grep -q '^corpus A: .* cases hold' "$log" && grep -q '^corpus B: .* cases hold' "$log" ||
  { echo "trust_cases: a corpus did not finish" >&2; exit 1; }
listed=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$known" | grep -v '^$' | awk '{print $1}' | sort -u)
failing=$(sed -n 's/^FAIL \([^:]*\):.*/\1/p' "$log" | sort -u)
status=0
new=$(comm -13 <(echo "$listed") <(echo "$failing") | grep -v '^$' || true)
if [ -n "$new" ]; then
  echo "trust_cases: cases that held before fail now:" >&2
  echo "$new" | sed 's/^/  /' >&2
  status=1
fi
# A subset run says nothing of the cases it did not run.
if [ -z "${1:-}" ]; then
  healed=$(comm -23 <(echo "$listed") <(echo "$failing") | grep -v '^$' || true)
  if [ -n "$healed" ]; then
    echo "trust_cases: listed as failing but hold now (take them out of $known):" >&2
    echo "$healed" | sed 's/^/  /' >&2
    status=1
  fi
fi
[ $status -eq 0 ] && echo "trust_cases: no case fails beyond $known"
exit $status
