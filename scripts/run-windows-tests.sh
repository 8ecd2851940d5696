#!/usr/bin/env bash
# Cross-builds Kelvorin for 64-bit Windows with mingw-w64 and runs its test
# suites under Wine, in a Wine prefix of the build's own (build/windows).
# The end-to-end tests compare kelvorin-convert.exe's DXF files byte for byte,
# and its GeoPackages feature by feature, with those of the Linux build
# (build/release, built here when missing).
# KELVORIN_SKIP_DEPS=1 skips the install step (scripts/run-tests.sh has done it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${KELVORIN_SKIP_DEPS:-}" ] || "$root/scripts/install-deps.sh"
jobs=${KELVORIN_JOBS:-$(nproc)}

# The configurations are the presets of CMakePresets.json (build/<preset>).
cd "$root"
# The Linux converter whose outputs the Windows one must match: the windows
# preset takes it from the release preset's build.
cmake --preset release >/dev/null
cmake --build --preset release --target kelvorin-convert -j"$jobs" >/dev/null

# GDAL for Windows, built from Debian's sources once and then taken from the
# cache (scripts/build-windows-gdal.sh); the windows preset takes its prefix
# from KELVORIN_WINDOWS_GDAL.
KELVORIN_WINDOWS_GDAL=$(KELVORIN_JOBS="$jobs" "$root/scripts/build-windows-gdal.sh" | tail -n 1)
export KELVORIN_WINDOWS_GDAL

build="$root/build/windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"

# Wine: a prefix of this build's own, no debug output, no prompts for the
# .NET and browser add-ons (as the windows test preset sets them for the
# tests), and the Japanese ANSI code page 932 where the ja_JP.UTF-8 locale
# is there (scripts/install-deps.sh makes it).
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then export LANG=ja_JP.UTF-8; unset LC_ALL; fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # wineboot's status is not the prefix's: under load it may report a failure
  # for a prefix it made whole, so the prefix itself is checked.
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -w || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "error: wineboot could not make the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
fi
# The dialogs of kelvorin.exe are tested headless: Wine's null graphics driver.
# A Wine process takes its graphics driver when it starts, and the desktop
# process of a session keeps the one it started with; so the driver is set
# first, and the session that set it is ended before any test starts one of
# its own. Otherwise a new prefix's desktop comes up without a display driver
# and no test window can be created.
# Under load a Wine command now and then fails while a new prefix settles,
# so the setting is tried a few times, and a failure is said, never silent.
for attempt in 1 2 3; do
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 || true
  wineserver -w || true
  if grep -q '^"Graphics"="null"' "$WINEPREFIX/user.reg"; then break; fi
  if [ "$attempt" -eq 3 ]; then
    echo "error: Wine's null graphics driver could not be set in $WINEPREFIX" >&2
    exit 1
  fi
  sleep 2
done
# Start the server now and keep it for the whole run, or every test waits
# for one to start; it must not hold this script's output open, and it is
# ended whatever happens.
wineserver -p </dev/null >/dev/null 2>&1 || true  # one already running serves as well
wine cmd /c exit </dev/null >/dev/null 2>&1 || true  # a warm-up: a Wine that cannot start fails the tests, with their words

ctest_log="$build/ctest-summary.log"
retry_log="$build/ctest-retry.log"
# Under a heavy load Wine now and then fails to start a test program at all
# (it ends at once, before the program prints anything); the tests that
# failed run once more, so such a start does not fail the run, while a test
# that fails for a reason of its own fails both times. A test that passes
# only on its second try is named in the closing line.
failed_names() { sed -n '/The following tests FAILED:/,$p' "$1" | sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \([^)]*\)$/\1/p'; }
first=0
ctest --preset windows -j"$jobs" | tee "$ctest_log" || first=$?
summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -n 1)
total=$(echo "$summary" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
failed=0
retried=""
if [ "$first" -ne 0 ]; then
  first_failed=$(failed_names "$ctest_log")
  again=0
  ctest --preset windows --rerun-failed -j"$jobs" | tee "$retry_log" || again=$?
  still=""
  if [ "$again" -ne 0 ]; then still=$(failed_names "$retry_log"); fi
  failed=$(printf '%s\n' "$still" | grep -c . || true)
  retried=$(comm -23 <(printf '%s\n' "$first_failed" | grep . | sort) <(printf '%s\n' "$still" | grep . | sort) |
    paste -sd, - | sed 's/,/, /g')
fi
line="windows tests: $((total - failed)) passed, $failed failed"
if [ -n "$retried" ]; then line="$line; passed only on a second try: $retried"; fi
echo "$line"
echo "$line" > "$build/tests-summary.txt"
if [ "$failed" -ne 0 ]; then exit 1; fi
