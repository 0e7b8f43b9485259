#!/usr/bin/env bash
# The instructions a script costs under callgrind: the whole run, and the self cost of the
# functions defined in values/text/ and values/series/ (the text and series natives).
# Usage: tools/text-self-cost.sh VYN SCRIPT...   (VYN a Release build with -g)
set -euo pipefail
vyn="$1"; shift
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for script in "$@"; do
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$vyn" "$script" >/dev/null 2>"$out/log"
  callgrind_annotate --auto=no --threshold=100 "$out/cg" >"$out/annotated"
  awk -v name="$(basename "$script")" '
    function count(s) { gsub(",", "", s); return s + 0 }
    /PROGRAM TOTALS/ { total = count($1) }
    $0 ~ /\/values\/(text|series)\// { self += count($1) }
    END { printf "%-24s total %8.1f M   text/series self %7.1f M\n", name, total / 1e6, self / 1e6 }
  ' "$out/annotated"
done
