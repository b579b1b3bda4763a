#!/usr/bin/env bash
# Phase times of sparse-interp on random polynomials in 6 variables (degree
# <= 12 in each, coefficients below 2^60), as a markdown table: one row per
# term count and thread count. Usage: bench/sparse_interp_table.sh [BUILD_DIR]
# (default build/; the tool is built there first). Terms and threads can be
# set with TERMS="100 1000" THREADS="1 8".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --parallel 4 --target sparse-interp >/dev/null
tool="$build/tools/sparse-interp"
echo "| T | threads | evaluation | Berlekamp-Massey | roots | logarithms | solve | reconstruction | check | total | values | primes |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for t in ${TERMS:-100 1000 10000}; do
    for n in ${THREADS:-1 8}; do
        err=$("$tool" --random "$t,6,12,1" --bits 60 --threads "$n" 2>&1 >/dev/null | grep -v '^sparse-interp:')
        row=$(awk '
            /^evaluation/       {ev=$2; vals=$3}
            /^Berlekamp-Massey/ {bm=$2}
            /^roots/            {ro=$2}
            /^logarithms/       {lg=$2}
            /^solve/            {so=$2}
            /^reconstruction/   {re=$2; pr=$3}
            /^check/            {ch=$2}
            /^total/            {to=$2}
            END {printf "%s | %s | %s | %s | %s | %s | %s | %s | %s | %s", ev, bm, ro, lg, so, re, ch, to, vals, pr}' <<<"$err")
        echo "| $t | $n | $row |"
    done
done
