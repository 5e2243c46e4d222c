#!/usr/bin/env bash
# Fuzzes the sound-file header walk under AddressSanitizer and UBSan for a
# bounded number of runs (default 200000; a first argument sets it), from a
# corpus of one small file per container; value profiles lead it to the
# sizes that meet the file's length. Installs clang's libFuzzer runtime
# when it is missing (as root). Builds in build/fuzz; the corpus and any
# crash land in build/fuzz/corpus and build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200000}"
if ! command -v clang++ >/dev/null ||
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Needs clang++ and libFuzzer: apt-get install clang libclang-rt-14-dev (as root)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz_data_chunk_claim
mkdir -p build/fuzz/corpus build/fuzz/findings
VANTREL_FUZZ_SEEDS=build/fuzz/corpus UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build/fuzz/tests/fuzz/fuzz_data_chunk_claim -runs="$runs" -max_len=4096 -use_value_profile=1 -artifact_prefix=build/fuzz/findings/ \
  build/fuzz/corpus
