#!/usr/bin/env bash
# Builds the parallel batch and the command line with ThreadSanitizer and runs
# the parallel run's tests and a parallel conversion of the sample sheets in
# every mode; any data race fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KELVORIN_JOBS:-$(nproc)}
build="$root/build/tsan"
(cd "$root" && cmake --preset tsan >/dev/null && cmake --build --preset tsan -j"$jobs")

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$build/tests/batch/batch_parallel_tests" --gtest_brief=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/DM" "$work/DXF" "$work/Def"
cp "$root"/data/Def/* "$work/Def/"
for copy in 1 2 3; do
  for sheet in "$root"/examples/DM/*.SHI; do cp "$sheet" "$work/DM/$copy$(basename "$sheet")"; done
done
for mode in 1 2 3; do
  "$build/src/cli/kelvorin-convert" -C "$work" --mode "$mode" --jobs 4 --quiet --report "$work/report.json"
done
# An interruption while the workers convert: the flag the signal handler
# sets is read by every worker.
python3 -c "import sys; sys.path.insert(0, '$root/tests/e2e'); from large_sheet import write_large_sheet; \
write_large_sheet('$root/examples/DM/09LD351.SHI', '$work/DM/BIG.SHI', 300)"
"$build/src/cli/kelvorin-convert" -C "$work" --jobs 4 --quiet &
converting=$!
sleep 0.5
kill -TERM "$converting"
status=0
wait "$converting" || status=$?
if [ "$status" -ne 143 ] && [ "$status" -ne 0 ]; then
  echo "ThreadSanitizer: the interrupted run ended with status $status" >&2
  exit 1
fi
# The same through the end of standard input, which the input watch's own
# thread turns into the interrupt.
status=0
sleep 0.5 | "$build/src/cli/kelvorin-convert" -C "$work" --jobs 4 --quiet --stop-when-input-closes || status=$?
if [ "$status" -ne 130 ] && [ "$status" -ne 0 ]; then
  echo "ThreadSanitizer: the run stopped by its input's end ended with status $status" >&2
  exit 1
fi
echo "ThreadSanitizer: no data race in the parallel run"
