#!/usr/bin/env bash
# Smoke run of every fuzz target: builds the targets and the libraries they
# link (clang, libFuzzer, address and undefined-behaviour sanitizers) in a
# build directory of their own (the first argument, default build-fuzz),
# then runs each target for FUZZ_SECONDS (default 30) on a scratch copy of
# its seeds and saved findings, FUZZ_JOBS (default 2) at a time. The
# repository's corpora are never written. Exits non-zero when a target finds
# a fault; its log and the input that shows it are printed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-${FUZZ_BUILD_DIR:-$root/build-fuzz}}")
seconds=${FUZZ_SECONDS:-30}
parallel=${FUZZ_JOBS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DTAPETOOLS_FUZZ=ON -DTAPETOOLS_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_targets

# Inputs longer than these reach no further code in the matcher and encoder.
max_len_of() {
  case $1 in
    keyword_match) echo 128 ;;
    number_encoding) echo 256 ;;
    *) echo 4096 ;;
  esac
}

run_target() {
  local name=$1
  local corpus=$work/$name/corpus
  mkdir -p "$corpus" "$work/$name/artifacts"
  cp "$root/fuzz/corpus/$name/"* "$corpus/"
  if [ -d "$root/fuzz/regressions/$name" ]; then cp "$root/fuzz/regressions/$name/"* "$corpus/"; fi
  if "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" \
      -timeout=25 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
      >"$work/$name/log" 2>&1; then
    echo "$name: $(grep -m1 -o 'number_of_executed_units: [0-9]*' "$work/$name/log" || echo 'no stats'), no finding"
    return 0
  fi
  echo "$name: FINDING"
  tail -n 60 "$work/$name/log"
  for artifact in "$work/$name/artifacts/"*; do
    [ -e "$artifact" ] || continue
    echo "input $(basename "$artifact"):"
    od -A x -t x1z -v "$artifact" | head -n 64
  done
  return 1
}

failed=0
running=0
for dir in "$root"/fuzz/corpus/*/; do
  name=$(basename "$dir")
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz smoke run: findings above"
  exit 1
fi
echo "fuzz smoke run: no findings"
