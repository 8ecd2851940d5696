#!/usr/bin/env bash
# Builds the packages and checks that they work: the .deb (build/release)
# unpacked converts the sample sheets with its kelvorin-convert and its
# support files, and the Windows .zip (build/windows, made by
# scripts/run-windows-tests.sh) unpacked converts them from its own folder
# under Wine with both programs (kelvorin.exe driven through its dialogs).
# All give the same DXF bytes as the Linux build in the tree.
# KELVORIN_SKIP_DEPS=1 skips the install step (scripts/run-tests.sh has done it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${KELVORIN_SKIP_DEPS:-}" ] || "$root/scripts/install-deps.sh"
jobs=${KELVORIN_JOBS:-$(nproc)}

release="$root/build/release"
windows="$root/build/windows"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j"$jobs" >/dev/null &&
  cpack --preset deb >/dev/null)
deb=$(ls "$release"/packages/kelvorin_*.deb)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-packages-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "package check FAILED: $*"; status=1; }

# A working directory with the sample sheets and the given Def folder.
make_work() {
  mkdir -p "$1/DM" "$1/DXF" "$1/Def"
  cp "$root"/examples/DM/*.SHI "$1/DM/"
  [ -z "${2:-}" ] || cp "$2"/* "$1/Def/"
}
same_outputs() {
  if ! diff -r "$1/DXF" "$2/DXF" >/dev/null || [ -z "$(ls "$1/DXF")" ]; then fail "$3: DXF files differ"; fi
}

make_work "$scratch/reference" "$root/data/Def"
"$release/src/cli/kelvorin-convert" -C "$scratch/reference" --quiet --mode 1 --annotations strokes

# The .deb: programs in usr/bin, support files in usr/share/kelvorin/Def.
dpkg-deb -x "$deb" "$scratch/deb"
for program in kelvorin kelvorin-convert; do
  [ -x "$scratch/deb/usr/bin/$program" ] || fail "$(basename "$deb") has no usr/bin/$program"
done
make_work "$scratch/deb-work" "$scratch/deb/usr/share/kelvorin/Def"
"$scratch/deb/usr/bin/kelvorin-convert" -C "$scratch/deb-work" --quiet --mode 1 --annotations strokes ||
  fail "the .deb's kelvorin-convert"
same_outputs "$scratch/reference" "$scratch/deb-work" ".deb"
echo "package: $(basename "$deb") ($(dpkg-deb -f "$deb" Depends | tr -d '\n'))"

# --format gpkg: kelvorin-convert hands it to the GeoPackage converter in its
# private folder, from the .deb as from cmake --install.
if [ -e "$release/src/libexec/kelvorin/kelvorin-convert-gpkg" ]; then
  [ -x "$scratch/deb/usr/libexec/kelvorin/kelvorin-convert-gpkg" ] ||
    fail "$(basename "$deb") has no usr/libexec/kelvorin/kelvorin-convert-gpkg"
  cmake --install "$release" --prefix "$scratch/install" >/dev/null
  for installed in deb/usr install; do
    work="$scratch/gpkg-${installed%%/*}"
    make_work "$work" "$root/data/Def"
    "$scratch/$installed/bin/kelvorin-convert" -C "$work" --quiet --mode 2 --format gpkg >/dev/null ||
      fail "$installed/bin/kelvorin-convert --format gpkg"
    [ -s "$work/DXF/DMmap1.gpkg" ] || fail "$installed/bin/kelvorin-convert --format gpkg wrote no DMmap1.gpkg"
  done
  echo "package: --format gpkg through usr/libexec/kelvorin/kelvorin-convert-gpkg"
fi

# The .zip: one folder with the programs, DM\, DXF\, Def\ and the read-me.
if [ -f "$windows/CMakeCache.txt" ]; then
  (cd "$root" && cpack --preset zip >/dev/null)
  zip=$(ls "$windows"/packages/kelvorin-*-windows-x64.zip)
  mkdir -p "$scratch/zip" && (cd "$scratch/zip" && cmake -E tar xf "$zip")
  folder=$(ls -d "$scratch"/zip/*/)
  for entry in kelvorin.exe kelvorin-convert.exe README.txt LICENSE DM DXF Def/dxfhdr.txt Def/LICENSE-kstrok.txt; do
    [ -e "$folder/$entry" ] || fail "$(basename "$zip") has no $entry"
  done
  cp "$root"/examples/DM/*.SHI "$folder/DM/"
  export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's null graphics driver for kelvorin.exe below, set before any other
  # Wine process of this session starts: each takes its driver when it starts.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  wineserver -w
  (cd "$folder" && wine kelvorin-convert.exe --quiet --mode 1 --annotations strokes </dev/null) ||
    fail "the .zip's kelvorin-convert.exe"
  same_outputs "$scratch/reference" "$folder" ".zip"
  # --format gpkg from the unpacked folder: kelvorin-convert.exe hands it to
  # GIS\kelvorin-convert-gpkg.exe, which needs nothing but what GIS\ holds.
  if [ -e "$windows/src/cli/GIS/kelvorin-convert-gpkg.exe" ]; then
    for entry in GIS/kelvorin-convert-gpkg.exe GIS/proj/proj.db GIS/licenses/GDAL.txt; do
      [ -e "$folder/$entry" ] || fail "$(basename "$zip") has no $entry"
    done
    (cd "$folder" && wine kelvorin-convert.exe --quiet --mode 2 --format gpkg </dev/null >/dev/null) ||
      fail "the .zip's kelvorin-convert.exe --format gpkg"
    ogrinfo -ro -q "$folder/DXF/DMmap1.gpkg" >/dev/null 2>&1 ||
      fail "the .zip's kelvorin-convert.exe --format gpkg wrote no readable DXF/DMmap1.gpkg"
    rm -f "$folder"/DXF/*
    echo "package: --format gpkg through GIS\\kelvorin-convert-gpkg.exe ($(du -sh "$folder/GIS" | cut -f1) unpacked)"
  fi
  # kelvorin.exe from the same folder, driven through its dialogs (mode 1,
  # every sheet selected), against the Linux converter's defaults.
  rm -f "$folder"/DXF/*
  make_work "$scratch/reference-plain" "$root/data/Def"
  "$release/src/cli/kelvorin-convert" -C "$scratch/reference-plain" --quiet --mode 1
  wine "$windows/tests/kelvorin_drive.exe" "$(winepath -w "$folder/kelvorin.exe")" "$(winepath -w "$folder")" \
    </dev/null || fail "the .zip's kelvorin.exe"
  same_outputs "$scratch/reference-plain" "$folder" ".zip (kelvorin.exe)"
  wineserver -k >/dev/null 2>&1 || true
  echo "package: $(basename "$zip") ($(ls "$folder" | tr '\n' ' '))"
fi
exit $status
