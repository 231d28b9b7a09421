#!/usr/bin/env bash
# Builds the libFuzzer targets of the workbook readers, the CSV reader and the JPEG
# check of the image loads with clang and runs each
# one in turn for a fixed time (FUZZ_SECONDS, default 600) from the seed corpus
# in tests/sheet/fuzz/corpus. Findings go to build-fuzz/artifacts/.
#   scripts/fuzz-sheet.sh [target ...]     targets: fuzz_xlsx fuzz_xlsx_xml fuzz_xml_scanner fuzz_xls fuzz_csv fuzz_jpeg
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-600}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_xlsx fuzz_xlsx_xml fuzz_xml_scanner fuzz_xls fuzz_csv fuzz_jpeg)

. scripts/deps.sh
velmora_install_deps clang libclang-rt-dev   # libFuzzer and the sanitizers; only this script needs them
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j1 --target "${targets[@]}"

export LSAN_OPTIONS="suppressions=$(pwd)/tests/sheet/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  seeds="tests/sheet/fuzz/corpus/${target#fuzz_}"
  work="build-fuzz/corpus-${target#fuzz_}"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  ./build-fuzz/tests/sheet/fuzz/"$target" "$work" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -artifact_prefix=build-fuzz/artifacts/"$target"- -print_final_stats=1 2>&1 | tail -n 25 \
    || { echo "== $target stopped on a finding: see build-fuzz/artifacts/"; status=1; }
done
exit "${status:-0}"
