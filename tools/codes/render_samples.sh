#!/usr/bin/env bash
# Renders the merged sample drawing (TEXT mode, layer styles, code page
# declared) with ezdxf's drawing add-on and with LibreCAD (dxf2pdf, then
# pdftoppm), overview and a detail each, into docs/images.
# Needs kelvorin-convert built in build/release, python3-ezdxf,
# python3-matplotlib, librecad, poppler-utils and Japanese fonts
# (fonts-ipafont-gothic).
# Usage: tools/codes/render_samples.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/DM" "$work/DXF" "$work/Def"
cp "$root"/examples/DM/*.SHI "$work/DM/"
cp "$root/data/Def/dxfhdr.txt" "$work/Def/"
"$build/src/cli/kelvorin-convert" -C "$work" --mode 2 --declare-codepage --layer-styles >/dev/null

# A detail in the centre of the town, with the school, the post office and
# the district centre's name.
window=(-18700 -40450 -18300 -40100)
/usr/bin/python3 "$root/tools/symbols/render_dxf.py" "$work/DXF/DMmap1.dxf" "$root/docs/images/map-ezdxf.png" \
  --size 10 --dpi 110 --window "${window[@]}" --title "DMmap1.dxf in ezdxf (--layer-styles)"

# LibreCAD prints whole drawings only, so the detail is a copy of the
# drawing that keeps the entities inside the window.
/usr/bin/python3 - "$work/DXF/DMmap1.dxf" "$work/DXF/detail.dxf" "${window[@]}" <<'PY'
import sys
import ezdxf
source, target = sys.argv[1], sys.argv[2]
x0, y0, x1, y1 = map(float, sys.argv[3:7])
doc = ezdxf.readfile(source)
msp = doc.modelspace()
def inside(p):
    return x0 <= p[0] <= x1 and y0 <= p[1] <= y1
for e in list(msp):
    kind = e.dxftype()
    if kind == "POLYLINE":
        keep = any(inside(v.dxf.location) for v in e.vertices)
    elif kind == "TEXT":
        keep = inside(e.dxf.insert)
    else:
        keep = inside(e.dxf.location if kind == "POINT" else e.dxf.start)
    if not keep:
        msp.delete_entity(e)
doc.header["$EXTMIN"] = (x0, y0, 0)
doc.header["$EXTMAX"] = (x1, y1, 0)
doc.saveas(target)
PY
(cd "$work/DXF" && QT_QPA_PLATFORM=offscreen librecad dxf2pdf -a -p 400x300 DMmap1.dxf detail.dxf >/dev/null 2>&1)
pdftoppm -r 60 -singlefile -png "$work/DXF/DMmap1.pdf" "$work/overview"
pdftoppm -r 60 -singlefile -png "$work/DXF/detail.pdf" "$work/detail"
/usr/bin/python3 - "$work/overview.png" "$work/detail.png" "$root/docs/images/map-librecad.png" <<'PY'
import sys
from PIL import Image
top, bottom = Image.open(sys.argv[1]), Image.open(sys.argv[2])
out = Image.new("RGB", (max(top.width, bottom.width), top.height + bottom.height), "white")
out.paste(top, (0, 0))
out.paste(bottom, (0, top.height))
out.save(sys.argv[3], optimize=True)
PY
echo "docs/images/map-ezdxf.png, docs/images/map-librecad.png"
