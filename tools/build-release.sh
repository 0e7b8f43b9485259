#!/usr/bin/env bash
# Builds the optimised binary, build/release/vyn, when out of date. Its first build is guided by a
# profile: a binary built to record where its time goes runs the training scripts of bench/train,
# and the optimised build is made from that record (the compiler then lays out and inlines the hot
# paths of the evaluator and the library for how they are used). Later builds reuse the profile;
# functions changed since are optimised the ordinary way. Remove build/pgo-data to train again;
# VYN_PGO=0 (or a compiler other than GCC) builds without a profile.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
release="$root/build/release"
data="$root/build/pgo-data"

pgo=1
[ "${VYN_PGO:-1}" = 0 ] && pgo=0
"${CXX:-c++}" --version 2>/dev/null | grep -q "Free Software Foundation" || pgo=0

# The training: an instrumented build runs each script; what its own build tools recorded while
# the build ran is dropped first. Answers failure when no profile could be made (the optimised
# build is then made without one).
train() {
  local gen="$root/build/pgo-gen"
  cmake -S "$root" -B "$gen" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYN_PGO=generate \
    -DVYN_PGO_DATA="$data" >/dev/null || return 1
  cmake --build "$gen" --target vyn >/dev/null || return 1
  rm -rf "$data"
  for script in "$root"/bench/train/*.vyn; do
    "$gen/vyn" "$script" "$root/bench/train/text.vyn" >/dev/null ||
      echo "build-release: training script $(basename "$script") failed" >&2
  done
  [ -d "$data" ] && touch "$data/.trained"
}

if [ ! -f "$release/build.ninja" ]; then
  options=()
  if [ "$pgo" = 1 ]; then
    if [ -f "$data/.trained" ] || train; then
      options=(-DVYN_PGO=use -DVYN_PGO_DATA="$data")
    else
      echo "build-release: no profile could be made; building without one" >&2
    fi
  fi
  cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
fi
cmake --build "$release" --target vyn
