#!/usr/bin/env bash
# Line coverage of the engine (src/core) reached by the fuzz corpus: the committed seeds plus the
# work corpus that scripts/fuzz.sh grew (build/fuzz/work-corpus, when present). Builds the fuzz
# target once more with clang's source-based coverage in build/fuzz-cov and prints llvm-cov's report.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz -B build/fuzz-cov -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build build/fuzz-cov --target fuzz_stream_loop

exe=build/fuzz-cov/tests/fuzz/fuzz_stream_loop
corpora=(tests/fuzz/corpus)
[[ -d build/fuzz/work-corpus ]] && corpora+=(build/fuzz/work-corpus)
rm -f build/fuzz-cov/*.profraw
LLVM_PROFILE_FILE="build/fuzz-cov/replay.profraw" "$exe" -runs=0 "${corpora[@]}" 2>&1 | grep -E "INITED|DONE" || true
llvm-profdata-14 merge -sparse build/fuzz-cov/replay.profraw -o build/fuzz-cov/replay.profdata
llvm-cov-14 report "$exe" -instr-profile=build/fuzz-cov/replay.profdata "$(pwd)/src/core"
