#!/usr/bin/env bash
# Installs the Debian packages Kelvorin needs to build, test and run.
# Safe to run again: apt-get skips what is installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  libcli11-dev                                 # command line of kelvorin-convert
  nlohmann-json3-dev                           # its JSON run report
  qt6-base-dev                                 # dialogs of kelvorin
  fonts-noto-cjk fonts-ipafont-gothic          # Japanese dialog font
  clang libclang-rt-14-dev                     # libFuzzer targets
  python3 python3-ezdxf gdal-bin python3-gdal  # real DXF and GeoPackage readers in the end-to-end tests
  librecad                                     # the CAD program that reads the styled drawings in the end-to-end tests
  libgdal-dev libsqlite3-dev                   # GeoPackage output of kelvorin-convert (features through GDAL's SQLite)
  python3-jsonschema                           # run reports checked against their schema
  strace                                       # the end-to-end check that outputs are synced before their rename
  locales                                      # a decimal-comma locale for the locale test
  xvfb xauth                                   # running the program under a virtual display
  g++-mingw-w64-x86-64-posix                   # the Windows cross build
  dpkg-dev tcl sqlite3 bzip2                   # the Windows build's GDAL from Debian's sources
  wine wine64                                  # running the Windows build's tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal separator is a comma, for the locale-independence tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null || echo "warning: locale-gen failed; the locale test will be skipped"
  fi
fi

# A Japanese locale: Wine takes the ANSI code page 932 from LANG=ja_JP.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 2>/dev/null ||
    echo "warning: localedef ja_JP.UTF-8 failed; the Windows tests of Shift JIS names will fail"
fi
