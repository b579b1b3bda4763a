#!/bin/sh
# Usage: check_exports.sh LIBRARY HEADER [MARK]
# Fails unless the dynamic symbols the library defines are exactly the names
# the public header declares with MARK (default SPARSEMOD_API; functions and
# data alike).
set -eu
lib=$1
header=$2
mark=${3:-SPARSEMOD_API}
declared=$(mktemp)
exported=$(mktemp)
trap 'rm -f "$declared" "$exported"' EXIT
# A declaration line names one function (the identifier before "(") or one
# object (the last identifier before ";").
grep "^$mark" "$header" | sed -E \
    -e "s/^$mark[[:space:]]+//" \
    -e '/\(/{s/[[:space:]]*\(.*//; s/.*[^A-Za-z0-9_]//; b}' \
    -e 's/[[:space:]]*;.*//; s/.*[^A-Za-z0-9_]//' | sort -u > "$declared"
nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u > "$exported"
if ! diff -u "$declared" "$exported"; then
    echo "exported symbols differ from the header (- declared only, + exported only)"
    exit 1
fi
echo "$(wc -l < "$exported") exported symbols match the header"
