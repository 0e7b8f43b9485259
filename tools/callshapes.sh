#!/bin/bash
# tools/callshapes.sh: instructions a call, per call shape, under callgrind.
# usage: tools/callshapes.sh VYN [SHAPES_DIR]   (a Release build without a profile)
# Each shape is the bench's recursive fib changed in one respect: it is run at fib 20 and fib 22
# with one pass, and the difference is divided by the 35,422 calls between them. Three one-call
# shapes are loops at 100,000 and 200,000 passes, with the call and with the same line less it.
set -euo pipefail
vyn=$(realpath "$1")
shapes=${2:-$(dirname "$0")/../../shared/bench/callshapes}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$vyn" "$1" 2>&1 |
    grep -o 'Collected : [0-9]*' | grep -o '[0-9]*$'
}
printf '%-10s %s\n' shape instructions
for f in "$shapes"/*.vyn; do
  name=$(basename "$f" .vyn)
  sed -e 's/\b25\b/20/' -e 's/loop 10 \[/loop 1 [/' "$f" > "$work/a.vyn"
  sed -e 's/\b25\b/22/' -e 's/loop 10 \[/loop 1 [/' "$f" > "$work/b.vyn"
  a=$(count "$work/a.vyn")
  b=$(count "$work/b.vyn")
  printf '%-10s %d\n' "$name" $(( (b - a) / 35422 ))
done
one() {  # name, definitions, line with the call, line without
  local n
  for n in 100000 200000; do
    printf 'Vyn []\n%s\nloop %s [%s]\n' "$2" $n "$3" > "$work/w$n.vyn"
    printf 'Vyn []\n%s\nloop %s [%s]\n' "$2" $n "$4" > "$work/o$n.vyn"
  done
  local w1 w2 o1 o2
  w1=$(count "$work/w100000.vyn"); w2=$(count "$work/w200000.vyn")
  o1=$(count "$work/o100000.vyn"); o2=$(count "$work/o200000.vyn")
  printf '%-10s %d\n' "$1" $(( ((w2 - w1) - (o2 - o1)) / 100000 ))
}
one strlen 's: "abcdef" f: func [x] [1 + length? x]' 'r: f s' 'r: s'
one float2 'a: 1.5 b: 2.5 g: func [x y] [x * y + 1.0]' 'r: g a b' 'r: a'
one method 'o: make object! [k: 1 m: func [x] [x + k]] a: 3' 'r: o/m a' 'r: a'
