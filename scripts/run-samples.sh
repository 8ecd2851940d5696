#!/usr/bin/env bash
# Installs what is missing, builds Kelvorin and converts the bundled sample
# sheets (examples/DM) into DXF drawings (examples/DXF).
# Usage: scripts/run-samples.sh [kelvorin-convert options, e.g. --mode 2]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target kelvorin-convert kelvorin -j"$(nproc)")

# The working directory holds DM, DXF and Def; the support files come from data/Def.
mkdir -p "$root/examples/Def" "$root/examples/DXF"
cp "$root"/data/Def/*.txt "$root"/data/Def/*.bin "$root/examples/Def/" 2>/dev/null || true
"$build/src/cli/kelvorin-convert" -C "$root/examples" "$@"
echo "DXF files are in $root/examples/DXF"
