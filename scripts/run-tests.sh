#!/usr/bin/env bash
# Installs what is missing, builds Kelvorin with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite (under a locale with a
# decimal comma), the parallel run under ThreadSanitizer
# (scripts/run-tsan-tests.sh), then the Windows build's suites under Wine
# (scripts/run-windows-tests.sh) and the packages (scripts/run-package-tests.sh),
# then runs every fuzz target for a bounded time; the last line counts every
# suite.
# FUZZ_SECONDS (default 60) sets the time per fuzz target; 0 skips fuzzing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${KELVORIN_JOBS:-$(nproc)}

# The configurations are the presets of CMakePresets.json (build/<preset>).
cd "$root"
build="$root/build/sanitize"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"

# The test preset runs the suite under de_DE.UTF-8 (scripts/install-deps.sh
# makes it), whose decimal comma the number formatting must not take.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "warning: the locale de_DE.UTF-8 is missing; the tests run in the C locale" >&2
fi
# The sanitizers' options of the test preset, for the fuzz targets below too.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest_log="$build/ctest-summary.log"
ctest --preset sanitize -j"$jobs" | tee "$ctest_log"

# The parallel run under ThreadSanitizer.
KELVORIN_SKIP_DEPS=1 "$root/scripts/run-tsan-tests.sh"

# The Windows build's suites under Wine, then the .deb and the Windows .zip.
KELVORIN_SKIP_DEPS=1 "$root/scripts/run-windows-tests.sh"
KELVORIN_SKIP_DEPS=1 "$root/scripts/run-package-tests.sh"

fuzz_seconds=${FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
  "$root/scripts/run-fuzzers.sh" "$fuzz_seconds"
fi

# One closing line for the whole run, every suite it ran (a failing suite
# has stopped the script before this line).
summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -n 1)
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
total=$(echo "$summary" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
windows=$(sed 's/^windows tests: //' "$root/build/windows/tests-summary.txt")
fuzzed="fuzzing skipped"
if [ "$fuzz_seconds" -gt 0 ]; then fuzzed="every fuzz target ${fuzz_seconds} s without a crash"; fi
echo "tests: Linux $((total - failed)) passed, $failed failed; ThreadSanitizer run clean; Windows $windows;" \
  "the .deb and the .zip checked; $fuzzed"
