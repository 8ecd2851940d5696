#!/usr/bin/env bash
# Cross-builds SQLite, PROJ, GEOS and GDAL for 64-bit Windows with mingw-w64,
# from Debian's source packages, with only what a GeoPackage and a Shapefile
# need (GEOS: the validity check of polygons). The result (DLLs with the
# compiler's runtime DLLs, import libraries, headers, CMake packages,
# proj.db) is
# cached outside the source tree, keyed by the source packages' versions, the
# compiler's version and this script's own contents; a later run on the same
# machine reuses it. Prints the prefix of the result as its last line.
#
#   scripts/build-windows-gdal.sh           # build or reuse; prints the prefix
#
# The sources come through apt from the archive that the machine's own apt
# sources name, as deb-src entries in a private sources list with private
# index, cache and state directories: the system's apt configuration is not
# touched. apt checks the indexes against the archive's signed Release file
# and every downloaded file against the hashes of the index; dpkg-source then
# checks the files against the .dsc.
#
# KELVORIN_JOBS (default: the number of processors) sets the parallel jobs;
# KELVORIN_WINDOWS_GDAL_CACHE the cache folder (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/kelvorin/windows-gdal).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KELVORIN_JOBS:-$(nproc)}
cache=${KELVORIN_WINDOWS_GDAL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvorin/windows-gdal}
packages=(sqlite3 proj geos gdal)
mingw=x86_64-w64-mingw32
log() { echo "build-windows-gdal: [$SECONDS s] $*" >&2; }

mkdir -p "$cache"
# One run at a time per cache: a second waits for the first and then reuses it.
exec 9>"$cache/lock"
flock 9

# --- The private apt configuration -------------------------------------------
apt_dir="$cache/apt"
mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/etc/preferences.d" "$apt_dir/lists/partial" \
  "$apt_dir/cache/archives/partial"
# The deb entries of the machine's own sources for its Debian release (the
# codename and its -updates and -security suites), turned into deb-src
# entries with the same archive and the same signing key.
python3 - "$apt_dir/etc/sources.list" <<'EOF'
import glob, os, re, sys

codename = ""
for line in open("/etc/os-release", encoding="utf-8"):
    if line.startswith("VERSION_CODENAME="):
        codename = line.split("=", 1)[1].strip().strip('"')
if not codename:
    sys.exit("build-windows-gdal: /etc/os-release names no VERSION_CODENAME")

def wanted(suite):
    return suite == codename or suite.startswith(codename + "-")

entries = []  # (options, uri, suite, components)

def one_line_file(path):
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
        if m:
            entries.append(((m.group(1) or "").strip(), m.group(2), m.group(3), m.group(4).split()))

def deb822_file(path):
    text = open(path, encoding="utf-8").read()
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        key = None
        for line in stanza.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line.strip()
                continue
            if ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        options = "[signed-by=%s]" % fields["signed-by"] if "signed-by" in fields and "\n" not in fields["signed-by"] and "-----" not in fields["signed-by"] else ""
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                entries.append((options, uri, suite, fields.get("components", "").split()))

if os.path.exists("/etc/apt/sources.list"):
    one_line_file("/etc/apt/sources.list")
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    one_line_file(path)
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    deb822_file(path)

lines = []
for options, uri, suite, components in entries:
    if wanted(suite):
        line = " ".join(part for part in ("deb-src", options, uri, suite, " ".join(components)) if part)
        if line not in lines:
            lines.append(line)
if not lines:
    sys.exit("build-windows-gdal: the machine's apt sources name no Debian archive for " + codename)
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
EOF
apt_options=(
  -o "Dir::Etc::sourcelist=$apt_dir/etc/sources.list"
  -o "Dir::Etc::sourceparts=$apt_dir/etc/sources.list.d"
  -o "Dir::Etc::preferencesparts=$apt_dir/etc/preferences.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
if ! apt-get "${apt_options[@]}" -q update >"$apt_dir/update.log" 2>&1; then
  # Offline: the indexes of an earlier run still name the versions, and a
  # result built from them is still in the cache.
  if ls "$apt_dir/lists/"*Sources* >/dev/null 2>&1; then
    log "apt-get update failed (see $apt_dir/update.log); using the indexes of an earlier run"
  else
    cat "$apt_dir/update.log" >&2
    exit 1
  fi
fi

# --- The cache key -------------------------------------------------------------
# apt-get source --print-uris names every file with its size and hash.
uris=$(cd "$apt_dir" && apt-get "${apt_options[@]}" -q source --print-uris "${packages[@]}" | grep "^'" | LC_ALL=C sort)
[ -n "$uris" ] || { log "apt names no source files for ${packages[*]}"; exit 1; }
key=$( {
  echo "$uris" | awk '{print $2, $3, $4}'
  sha256sum "$0" "$root/cmake/mingw-w64-x86_64.cmake" | cut -d' ' -f1
  "$mingw-g++-posix" --version | head -n 1
} | sha256sum | cut -c1-16)
versions=$(echo "$uris" | awk '{print $2}' | grep '\.dsc$' | sed 's/\.dsc$//' | tr '\n' ' ')
prefix="$cache/$key"
# Results of other keys (older sources, another version of this script) that
# no run has used for 30 days go; a reuse marks a result as used.
prune() {
  find "$cache" -mindepth 2 -maxdepth 2 -name .complete -mtime +30 -printf '%h\n' |
    while read -r old; do [ "$old" = "$prefix" ] || rm -rf "$old"; done
}
if [ -f "$prefix/.complete" ]; then
  touch "$prefix/.complete"
  prune
  log "reusing $prefix (${versions% })"
  echo "$prefix"
  exit 0
fi

# --- Fetch and unpack ----------------------------------------------------------
log "building ${versions% } into $prefix"
work="$cache/work-$key"
# What an interrupted run left.
for stale in "$cache"/*/; do
  stale=${stale%/}
  [ "$(basename "$stale")" = apt ] || [ -f "$stale/.complete" ] || rm -rf "$stale"
done
mkdir -p "$work/src" "$prefix"
start=$(date +%s)
(cd "$work/src" && apt-get "${apt_options[@]}" -q source --download-only "${packages[@]}" >"$work/fetch.log" 2>&1) ||
  { cat "$work/fetch.log" >&2; exit 1; }
for package in "${packages[@]}"; do
  (cd "$work/src" && dpkg-source -x "$package"_*.dsc "$package") >>"$work/fetch.log" 2>&1 ||
    { cat "$work/fetch.log" >&2; exit 1; }
done
source_dir() { echo "$work/src/$1"; }

# A toolchain for these libraries: the project's, with the result's prefix
# searched as well and no emulator (nothing is run during the build). The
# DLLs share the compiler's runtime DLLs, copied beside them at the end: GEOS
# is two C++ DLLs, which must share one C++ runtime.
toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<EOF
include($root/cmake/mingw-w64-x86_64.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH "$prefix")
unset(CMAKE_CROSSCOMPILING_EMULATOR)
EOF
# -O1: the GeoPackage writer spends its time in SQLite and in the converter,
# and -O1 builds much faster than -O2.
opt="-O1 -DNDEBUG"

# --- SQLite: the amalgamation, generated with host tools, built as one DLL ----
log "sqlite3"
mkdir -p "$work/sqlite" "$prefix/bin" "$prefix/lib" "$prefix/include"
(cd "$work/sqlite" && "$(source_dir sqlite3)/configure" --disable-tcl >configure.log 2>&1 &&
  make sqlite3.c >make.log 2>&1) || { tail -n 30 "$work/sqlite/"*.log >&2; exit 1; }
# R*Tree: the GeoPackage's spatial index. Column metadata: GDAL's SQL layers.
"$mingw-gcc-posix" $opt -DSQLITE_ENABLE_RTREE=1 -DSQLITE_ENABLE_COLUMN_METADATA=1 \
  -DSQLITE_MAX_VARIABLE_NUMBER=250000 -shared \
  -o "$prefix/bin/libsqlite3-0.dll" "$work/sqlite/sqlite3.c" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
cp "$work/sqlite/sqlite3.h" "$(source_dir sqlite3)/src/sqlite3ext.h" "$prefix/include/"
sqlite_version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$prefix/include/sqlite3.h")

# One CMake project of the sources: configured with the toolchain above, in
# Release at $opt, as DLLs, without tests; built and installed into the
# prefix. The log is kept in the work folder; its end is shown on failure.
cmake_project() {
  local name=$1
  shift
  log "$name"
  { cmake -S "$(source_dir "$name")" -B "$work/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$opt" -DCMAKE_CXX_FLAGS_RELEASE="$opt" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF "$@" &&
    cmake --build "$work/$name" -j"$jobs" && cmake --install "$work/$name"; } >"$work/$name.log" 2>&1 ||
    { tail -n 40 "$work/$name.log" >&2; exit 1; }
}
sqlite_options=(-DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a")

# PROJ: the library and proj.db; no network, no TIFF grids, no programs.
cmake_project proj -DBUILD_APPS=OFF -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DBUILD_PROJSYNC=OFF \
  -DNLOHMANN_JSON_ORIGIN=internal -DEXE_SQLITE3="$(command -v sqlite3)" "${sqlite_options[@]}"

# GEOS: the geometry library behind GDAL's validity check.
cmake_project geos -DBUILD_BENCHMARKS=OFF -DBUILD_DOCUMENTATION=OFF

# GDAL: the core with the GeoPackage and Shapefile drivers. Optional drivers
# and external libraries are off; the drivers GDAL always builds (GeoTIFF,
# VRT, MEM and a few more) use GDAL's internal libraries.
cmake_project gdal -DBUILD_APPS=OFF \
  -DBUILD_PYTHON_BINDINGS=OFF -DBUILD_JAVA_BINDINGS=OFF -DBUILD_CSHARP_BINDINGS=OFF \
  -DENABLE_GNM=OFF -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF \
  -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_INTERNAL_LIBS=ON \
  -DGDAL_USE_SQLITE3=ON -DGDAL_USE_GEOS=ON -DOGR_ENABLE_DRIVER_SQLITE=ON -DOGR_ENABLE_DRIVER_GPKG=ON \
  -DGEOS_DIR="$prefix/lib/cmake/GEOS" -DPROJ_DIR="$prefix/lib/cmake/proj" "${sqlite_options[@]}"

for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$("$mingw-g++-posix" -print-file-name="$runtime")" "$prefix/bin/"
done
"$mingw-strip" --strip-unneeded "$prefix"/bin/*.dll

# The licences of what the DLLs contain, for the package: each source
# package's Debian copyright file (GDAL's names the libraries it bundles),
# the upstream licences, and those of the compiler's runtime DLLs.
licenses="$prefix/share/licenses"
mkdir -p "$licenses"
for package in "${packages[@]}"; do
  cp "$(source_dir "$package")/debian/copyright" "$licenses/$package-copyright.txt"
done
cp "$(source_dir gdal)/LICENSE.TXT" "$licenses/GDAL.txt"
cp "$(source_dir proj)/COPYING" "$licenses/PROJ.txt"
cp "$(source_dir geos)/COPYING" "$licenses/GEOS.txt"
printf 'SQLite %s is in the public domain (https://www.sqlite.org/copyright.html).\n' "$sqlite_version" \
  >"$licenses/SQLite.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licenses/libstdc++-libgcc-copyright.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$licenses/winpthreads-copyright.txt"
echo "${versions% }" >"$prefix/versions.txt"
echo "$(($(date +%s) - start))" >"$prefix/build-seconds.txt"
touch "$prefix/.complete"
rm -rf "$work"
prune
log "built in $(cat "$prefix/build-seconds.txt") s: $prefix"
echo "$prefix"
