#!/bin/sh
# Regenerates the kanji stroke font (data/Def/kstidx.bin, data/Def/kstrok.bin),
# its checksum file data/Def/kstrok.sha256 and the proof sheet
# docs/images/kanji-proof.png. Needs Debian's libfreetype-dev,
# libharfbuzz-dev, libpng-dev, fontconfig and fonts-noto-cjk-extra.
# Usage: tools/kanjifont/regenerate.sh   (from anywhere in the repository)
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-font"

# The Japanese face of the Thin collection; fontconfig tells file and face.
match=$(fc-list -f '%{file}|%{index}\n' ':family=Noto Sans CJK JP:style=Thin' | sort | head -n 1)
font=${match%|*}
face=${match#*|}
if [ -z "$match" ] || [ ! -f "$font" ]; then
    echo "regenerate.sh: Noto Sans CJK JP Thin not found (apt-get install fonts-noto-cjk-extra)" >&2
    exit 1
fi

cmake -S "$root/tools/kanjifont" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 8 >/dev/null
"$build/kanjifont" --self-test

"$build/kanjifont" --font "$font" --face "$face" --out "$root/data/Def" --report "$build/kanjifont-report.txt" \
    > "$build/kanjifont-summary.txt"
cat "$build/kanjifont-summary.txt"

pkg() { dpkg-query -W -f '${Package} ${Version}' "$1" 2>/dev/null || echo "$1 (version unknown)"; }
{
    echo "# Kelvorin Stroke Gothic, made by tools/kanjifont/regenerate.sh"
    echo "# from $(basename "$font") face $face; see LICENSE-kstrok.txt"
    sed -n -e '1,3s/^/# /p' "$build/kanjifont-summary.txt"
    echo "# Debian packages: $(pkg fonts-noto-cjk-extra), $(pkg libfreetype6), $(pkg libharfbuzz0b)"
    (cd "$root/data/Def" && sha256sum kstidx.bin kstrok.bin)
} > "$root/data/Def/kstrok.sha256"

mkdir -p "$root/docs/images"
"$build/kanjiproof" --font "$root/data/Def" --out "$root/docs/images/kanji-proof.png"
"$build/kanjiproof" --font "$root/data/Def" --out "$root/docs/images/kanji-detail.png" --size 120 --columns 12 --points \
    --text "東京都千代田区霧鹿驚鬱ｇ≒●■・※〒＼"
"$root/tools/kanjifont/check_font.py" "$root/data/Def"
