#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of
# seconds (default 60), all at once. New crashes are left in build/fuzz/crashes;
# keep them as regression inputs under fuzz/regressions/<target>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"
jobs=${KELVORIN_JOBS:-$(nproc)}
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$jobs")

mkdir -p "$build/crashes"
pids=()
names=()
for binary in "$build"/fuzz/*/fuzz_*; do
  [ -x "$binary" ] || continue
  name=$(basename "$binary"); name=${name#fuzz_}
  work="$build/corpus/$name"; mkdir -p "$work"
  seeds=()
  for d in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do [ -d "$d" ] && seeds+=("$d"); done
  # Each target's private folders go into a temporary folder of its own,
  # where what a target killed by libFuzzer (a crash, a timeout) leaves stays
  # out of the system's.
  rundir="$build/run/$name"; mkdir -p "$rundir"
  TMPDIR="$rundir" "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -max_len=65536 \
    -artifact_prefix="$build/crashes/$name-" "$work" "${seeds[@]}" >"$build/$name.log" 2>&1 &
  pids+=($!); names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no crash in ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/${names[$i]}.log" | grep -o '[0-9]*$' || echo '?') runs)"
  else
    echo "fuzz ${names[$i]}: FAILED, see $build/${names[$i]}.log and $build/crashes"; status=1
  fi
done
exit $status
