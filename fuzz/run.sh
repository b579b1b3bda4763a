#!/usr/bin/env bash
# fuzz/run.sh SECONDS [TARGET...]: builds every fuzz target (clang, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz/ and runs each
# for SECONDS seconds from its seed corpus in fuzz/corpus/<target>/, printing
# per target the executions and the findings (crashes, leaks, timeouts,
# sanitizer reports). Exits non-zero when any target has a finding.
# A dictionary fuzz/<target>.dict is used when present. New corpus entries go
# to build-fuzz/corpus/<target>/, not into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" --parallel "$jobs" >/dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
printf '%-14s %12s %9s %8s\n' target executions findings status
for t in "${targets[@]}"; do
    work="$build/corpus/$t" art="$build/artifacts/$t" log="$build/$t.log"
    mkdir -p "$work" "$art"
    rm -f "$art"/*
    # A target without seeds yet starts from its working corpus alone.
    seeds=()
    if [ -d "fuzz/corpus/$t" ]; then seeds=("fuzz/corpus/$t"); fi
    dict=()
    if [ -f "fuzz/$t.dict" ]; then dict=(-dict="fuzz/$t.dict"); fi
    status=0
    "$build/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$art/" "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    findings=$(find "$art" -type f | wc -l)
    if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then findings=1; fi
    printf '%-14s %12s %9s %8s\n' "$t" "${execs:-?}" "$findings" "$status"
    if [ "$findings" -ne 0 ]; then
        failed=1
        echo "---- $t: last lines of $log ----"
        tail -n 40 "$log"
        find "$art" -type f -exec echo "artifact: {}" \;
    fi
done
exit $failed
