#!/usr/bin/env bash
# What the export list takes from a header: its entries and their sets'
# members, not what a section for variant sources (#ifdef SP_SET_INDEX)
# names, nor what its #else branch leaves out, nor a kernel (spk) the header
# declares in the open; and the check fails on a library that exports such a
# kernel. Run on a small header and archive of its own.
#   tests/scripts/public_symbols_cases.sh PUBLIC_SYMBOLS_SCRIPT
set -euo pipefail
script=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cat >"$tree/entry.h" <<'SRC'
#define ROW(X, ctx) X(ctx, 1, sp_sse, _Sse, "sse", sse, "")
void spEntry();
void spkInTheOpen(long bytes);
#ifdef SP_SET_INDEX
#if SP_SET_INDEX > 0
void spkNested();
#endif
namespace SP_SET_NS { void* SP_V(spkAllocate)(long bytes); }
#else
void spAfterElse();
#endif
SRC
cat >"$tree/parts.cpp" <<'SRC'
void spEntry() {}
void spAfterElse() {}
void spkInTheOpen(long) {}
void spkNested() {}
namespace sp_sse {
void spEntry_Sse() {}
void* spkAllocate_Sse(long) { return nullptr; }
}
SRC
g++ -c -fPIC "$tree/parts.cpp" -o "$tree/parts.o"
ar rcs "$tree/libparts.a" "$tree/parts.o"
perl "$script" map "$tree/exports.map" "$tree/entry.h" -- "$tree/libparts.a"
fail() { echo "public symbols: $*" >&2; cat "$tree/exports.map" >&2; exit 1; }
passed=0
for wanted in _Z7spEntryv _ZN6sp_sse11spEntry_SseEv _Z11spAfterElsev; do
  grep -q "^    $wanted;" "$tree/exports.map" || fail "$wanted is left out"
  passed=$((passed + 1))
done
for unwanted in spkAllocate spkNested spkInTheOpen; do
  if grep -q "$unwanted" "$tree/exports.map"; then fail "$unwanted, a kernel, is exported"; fi
  passed=$((passed + 1))
done
# A library that exports everything, the kernel too, fails the check.
g++ -shared "$tree/parts.o" -o "$tree/libparts.so"
echo "$tree/entry.h" >"$tree/headers.txt"
if perl "$script" check "$tree/libparts.so" "$tree/headers.txt" >"$tree/check.txt"; then
  fail "the check passes a library that exports spkInTheOpen"
fi
grep -q "spkInTheOpen" "$tree/check.txt" || fail "the check does not name spkInTheOpen: $(cat "$tree/check.txt")"
passed=$((passed + 1))
echo "public symbols cases: $passed passed, 0 failed"
