#!/usr/bin/env bash
# Installs what is missing, builds Kelvorin with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite (under a locale with a
# decimal comma), then runs every fuzz target for a bounded time.
# FUZZ_SECONDS (default 60) sets the time per fuzz target; 0 skips fuzzing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)

build="$root/build/sanitize"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORIN_SANITIZE=ON -DKELVORIN_WERROR=ON \
  -DKELVORIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

test_locale=C.UTF-8
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then test_locale=de_DE.UTF-8; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && LC_ALL=$test_locale QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

fuzz_seconds=${FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
  "$root/scripts/run-fuzzers.sh" "$fuzz_seconds"
fi
