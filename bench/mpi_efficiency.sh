#!/usr/bin/env bash
# The parallel efficiency of sparse-interp-mpi: a black box of about 1 ms a
# point (tests/mpi/slow_box.c, spinning), a random polynomial of about 10^4
# terms over Z, on 1, 2, 4 and 8 local ranks of one thread each. Prints a
# table of wall times and efficiencies against one rank (docs/performance.md).
#
#   bench/mpi_efficiency.sh [BUILD_DIR] [TERMS] [MICROSECONDS]
set -euo pipefail
build=${1:-build}
terms=${2:-10000}
micros=${3:-1000}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export SPARSE_INTERP_SLOW="$terms,3,40,11,$micros"
box="$build/tests/slow_box.so:slow_box"
args=(--black-box "$box" --vars 3 --degree 40)
reference=$("$build/tools/sparse-interp" --quiet "${args[@]}" | md5sum)
printf '%6s %10s %11s   %s\n' ranks seconds efficiency "values (probes), terms"
base=""
for ranks in 1 2 4 8; do
    log=$(mktemp)
    start=$(date +%s.%N)
    out=$(mpirun --oversubscribe -x SPARSE_INTERP_SLOW -n "$ranks" "$build/tools/sparse-interp-mpi" "${args[@]}" 2>"$log" | md5sum)
    end=$(date +%s.%N)
    [ "$out" = "$reference" ] || { echo "ranks $ranks: not the result of sparse-interp" >&2; exit 1; }
    wall=$(echo "$end - $start" | bc -l)
    [ -n "$base" ] || base=$wall
    eff=$(echo "100 * $base / ($ranks * $wall)" | bc -l)
    printf '%6d %10.2f %10.1f%%   %s\n' "$ranks" "$wall" "$eff" \
        "$(grep -E '^evaluation|^total' "$log" | tr -s ' ' | cut -d' ' -f3- | paste -sd ';')"
    rm -f "$log"
done
