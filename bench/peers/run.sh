#!/bin/sh
# Installs FLINT and NTL, builds the peer comparison in its own build
# directory and runs every peer_* program.
set -e
cd "$(dirname "$0")/../.."
if ! dpkg -s libflint-dev libntl-dev >/dev/null 2>&1; then
    apt-get install -y libflint-dev libntl-dev || { apt-get update && apt-get install -y libflint-dev libntl-dev; }
fi
cmake -S . -B build-peers -DCMAKE_BUILD_TYPE=Release -DSPARSEMOD_BENCH_PEERS=ON -DSPARSEMOD_BUILD_TESTS=OFF -DSPARSEMOD_BUILD_EXAMPLES=OFF
cmake --build build-peers -j8
for prog in build-peers/bench/peer_*; do
    [ -x "$prog" ] || continue
    echo "== $prog"
    "$prog"
done
