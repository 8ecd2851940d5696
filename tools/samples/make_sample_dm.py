#!/usr/bin/env python3
"""Write deterministic sample DM standard files.

Without options the four adjoining 1:2500 sheets of the sample town are
written to the output folder (09LD351.SHI .. 09LD354.SHI).  With --large N a
single benchmark sheet of about N megabytes is written instead
(LARGE<N>.SHI); such files are for measurements only and are not kept in the
repository.

Every file is checked after writing by an independent validator that reads
the bytes back by columns, the way the converter does, and prints what the
file holds.  Python 3 standard library only; the same arguments always give
the same bytes.

Record layout (columns counted from 1, every line ends with CR LF and holds
at most 99 characters, so that one read of 100 characters always takes the
whole line together with its line feed):

  record 1   1-2 "I ", 3-10 sheet name, 11-30 sheet title (JIS), 31-38 date,
             39-46 scale denominator, 66-67 number of further header records
  record 2   1-7 / 8-14 lower-left northing / easting, 15-21 / 22-28
             upper-right northing / easting (metres), 45-47 unit value
             ("999" stands for 1000, i.e. one DM unit is one metre)
  record 3   "M " and the coordinate system
  records    "N " survey notes (as many as record 1 columns 66-67 say)
  "H "       layer header: 3-4 layer (code / 100), 5-10 element count
  element    1-2 tag E1..E8, 3-6 code, 7-12 serial, 21 dimension,
             24 character kind (E7), 28-31 point or character count,
             32-35 number of following records, 36-42 / 43-49 position
             (northing, easting; E5 and E7), 50-56 value (71xx, 7301-7312)
  coordinates  dimension 2: six pairs of 7 columns (northing, easting);
             dimension 3: four triples (northing, easting, elevation)
  E7 text    1 vertical mark, 2-8 angle, 9-13 size, 14-18 spacing,
             19-20 extra value, 21-84 text (32 JIS characters or 64 bytes);
             continuation records repeat columns 1-20 and carry the next
             part of the text in 21-84.

Coordinates are integers in DM units measured from the sheet's lower-left
corner; the northing comes first in every pair.
"""

import argparse
import math
import os
import random
import sys

# --------------------------------------------------------------------------
# Sheets of the sample town: the four 1:2500 sheets of the 1:5000 sheet
# 09LD35 in plane rectangular zone IX (the sheet 09LD spans northing -60 km
# to -30 km and easting -40 km to 0 km; 35 is row 3, column 5 of its 10 x 10
# division; 1..4 are the quarters in reading order).

SHEET_HEIGHT = 1500.0   # northing extent of a 1:2500 sheet in metres
SHEET_WIDTH = 2000.0    # easting extent

SHEETS = [
    # name, title, lower-left northing, lower-left easting, unit value field
    ("09LD351", "緑ケ丘一丁目", -40500.0, -20000.0, 999),
    ("09LD352", "緑ケ丘二丁目", -40500.0, -18000.0, 999),
    ("09LD353", "若葉町一丁目", -42000.0, -20000.0, 999),
    ("09LD354", "若葉町二丁目", -42000.0, -18000.0, 500),
]

# Records of at most this many characters (line end not counted).
MAX_RECORD = 99

# Most points of one line element (columns 28-31).
MAX_POINTS = 9999

# Classification codes that carry a value (elevation) in columns 50-56.
def keeps_value(code):
    return 7101 <= code <= 7107 or 7301 <= code <= 7312


# --------------------------------------------------------------------------
# JIS coding of annotation texts.

def to_jis(text):
    """JIS X 0208 bytes (two 7-bit bytes per character, no escapes)."""
    out = bytearray()
    for ch in text:
        b = ch.encode("euc_jp")
        if len(b) != 2 or b[0] < 0xA1 or b[1] < 0xA1:
            raise ValueError("not a JIS X 0208 character: %r" % ch)
        out += bytes((b[0] - 0x80, b[1] - 0x80))
    return bytes(out)


def jis_pair_to_shift_jis(j1, j2):
    """The converter's byte arithmetic, used to cross-check the texts."""
    t = (j2 + (0x1F if j1 & 1 else 0x7D)) & 0xFF
    if t >= 0x7F:
        t = (t + 1) & 0xFF
    u = (int((j1 - 0x21) / 2) + 0x81) & 0xFF
    if u > 0x9F:
        u = (u + 0x40) & 0xFF
    return u, t


# --------------------------------------------------------------------------
# Features in plane coordinates: points are (easting, northing) in metres.

class Line:
    def __init__(self, code, pts, tag="E2", closed=False, value=0, dim=2,
                 z=None):
        self.code, self.pts, self.tag = code, pts, tag
        self.closed, self.value, self.dim, self.z = closed, value, dim, z


class Area:
    """Closed outline (E1); kept only on the sheet that holds all of it."""
    def __init__(self, code, pts):
        self.code = code
        self.pts = pts + [pts[0]]


class CircleArc:
    """E3 circle through three points or E4 arc start, middle, end."""
    def __init__(self, tag, code, centre, radius, a0=0.0, a1=360.0):
        self.tag, self.code, self.centre, self.radius = tag, code, centre, radius
        self.a0, self.a1 = a0, a1

    def three_points(self):
        if self.tag == "E3":
            angles = (self.a0, self.a0 + 120.0, self.a0 + 240.0)
        else:
            angles = (self.a0, (self.a0 + self.a1) / 2.0, self.a1)
        return [polar(self.centre, self.radius, a) for a in angles]

    def polyline(self, steps=32):
        a1 = self.a0 + 360.0 if self.tag == "E3" else self.a1
        return [polar(self.centre, self.radius,
                      self.a0 + (a1 - self.a0) * i / steps)
                for i in range(steps + 1)]


class Point:
    def __init__(self, code, pos, value=0):
        self.code, self.pos, self.value = code, pos, value


class Direction:
    """E6: pairs of points, each a mark at its first point facing the second."""
    def __init__(self, code, pairs):
        self.code, self.pairs = code, pairs


class Text:
    def __init__(self, code, pos, text, size, spacing=0, angle=0.0,
                 vertical=False, value=0):
        self.code, self.pos, self.text = code, pos, text
        self.size, self.spacing, self.angle = size, spacing, angle
        self.vertical, self.value = vertical, value
        self.kind = 2 if all(ord(c) < 0x80 for c in text) else 1


def polar(centre, radius, deg):
    a = math.radians(deg)
    return (centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a))


def rotate(pts, centre, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [(centre[0] + (x - centre[0]) * c - (y - centre[1]) * s,
             centre[1] + (x - centre[0]) * s + (y - centre[1]) * c)
            for x, y in pts]


def rect_pts(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


class Rng:
    """Seeded random numbers built on random() alone, stable across versions."""
    def __init__(self, seed):
        self.r = random.Random(seed)

    def uni(self, a, b):
        return a + (b - a) * self.r.random()

    def below(self, n):
        return min(int(self.r.random() * n), n - 1)

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def chance(self, p):
        return self.r.random() < p


# --------------------------------------------------------------------------
# Terrain: a plain at 30 m with hills whose contours are scaled copies of
# one wavy outline each, so contours of one hill never cross.

BASE_HEIGHT = 30.0


class Hill:
    def __init__(self, centre, height, spread, waves):
        self.centre, self.height, self.spread, self.waves = \
            centre, height, spread, waves

    def shape(self, theta):
        return 1.0 + sum(a * math.sin(k * theta + p) for k, a, p in self.waves)

    def elevation(self, pos):
        dx, dy = pos[0] - self.centre[0], pos[1] - self.centre[1]
        rho = math.hypot(dx, dy) / (self.spread * self.shape(math.atan2(dy, dx)))
        return self.height * math.exp(-rho * rho)

    def contour(self, level, spacing=22.0):
        rise = level - BASE_HEIGHT
        if rise <= 0 or rise >= self.height:
            return None
        radius = self.spread * math.sqrt(math.log(self.height / rise))
        n = max(24, int(2 * math.pi * radius / spacing))
        pts = []
        for i in range(n):
            t = 2 * math.pi * i / n
            r = radius * self.shape(t)
            pts.append((self.centre[0] + r * math.cos(t),
                        self.centre[1] + r * math.sin(t)))
        return pts + [pts[0]]


def contour_code(level):
    if level % 10 == 0:
        return 7101          # index contour
    if level % 2 == 0:
        return 7102          # intermediate contour
    return 7103              # supplementary contour


def contours(hill, levels, dim):
    out = []
    for level in levels:
        pts = hill.contour(level)
        if pts:
            out.append(Line(contour_code(level), pts, value=level, dim=dim,
                            z=level, closed=True))
    return out


# --------------------------------------------------------------------------
# Blocks and lots.

def block_outline(rect, chamfer=3.0):
    """Road edge around a block: a closed line with cut corners."""
    x0, y0, x1, y1 = rect
    c = min(chamfer, (x1 - x0) / 4, (y1 - y0) / 4)
    pts = [(x0 + c, y0), (x1 - c, y0), (x1, y0 + c), (x1, y1 - c),
           (x1 - c, y1), (x0 + c, y1), (x0, y1 - c), (x0, y0 + c)]
    return Line(2101, pts + [pts[0]], closed=True)


def house(rng, x0, y0, w, d, code=3001):
    """A house footprint in a lot; now and then an L shape."""
    if rng.chance(0.25) and w > 9 and d > 9:
        cw, cd = w * rng.uni(0.35, 0.55), d * rng.uni(0.35, 0.55)
        pts = [(x0, y0), (x0 + w, y0), (x0 + w, y0 + d - cd),
               (x0 + w - cw, y0 + d - cd), (x0 + w - cw, y0 + d), (x0, y0 + d)]
    else:
        pts = rect_pts(x0, y0, x0 + w, y0 + d)
    return Area(code, pts)


def fill_lots(rng, rect, feats, occupancy=0.5, solid=0.1, lot=(10.0, 16.0),
              depth=(8.0, 13.0)):
    """Rows of houses facing the long sides of a block."""
    x0, y0, x1, y1 = rect
    flip = (y1 - y0) > (x1 - x0)
    if flip:
        # Work in a frame where the long sides run along x.
        x0, y0, x1, y1 = y0, x0, y1, x1
    rows = 2 if (y1 - y0) > 28 else 1
    out = []
    for row in range(rows):
        x = x0 + 1.5
        while True:
            w = rng.uni(*lot)
            if x + w > x1 - 1.5:
                break
            if rng.chance(occupancy):
                d = min(rng.uni(*depth), (y1 - y0) / rows - 3.0)
                set_back = rng.uni(1.0, 3.0)
                by = y0 + set_back if row == 0 else y1 - set_back - d
                code = 3002 if rng.chance(solid) else 3001
                out.append(house(rng, x + 0.8, by, w - 1.6, d, code))
            x += w
    for a in out:
        if flip:
            a.pts = [(p[1], p[0]) for p in a.pts]
        feats.append(a)


def big_building(rect, code=3002, inset=4.0):
    x0, y0, x1, y1 = rect
    return Area(code, rect_pts(x0 + inset, y0 + inset, x1 - inset, y1 - inset))


def scatter_points(rng, rect, code, step, feats, jitter=0.3, margin=10.0):
    x0, y0, x1, y1 = rect
    y = y0 + margin
    while y < y1 - margin:
        x = x0 + margin
        while x < x1 - margin:
            feats.append(Point(code, (x + rng.uni(-jitter, jitter) * step,
                                      y + rng.uni(-jitter, jitter) * step)))
            x += step
        y += step


def centre(rect):
    return ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)


def inset(rect, d):
    return (rect[0] + d, rect[1] + d, rect[2] - d, rect[3] - d)


def contains(rect, p):
    return rect[0] <= p[0] <= rect[2] and rect[1] <= p[1] <= rect[3]


# --------------------------------------------------------------------------
# The sample town.  Eastings -20000..-16000, northings -42000..-39000; the
# four sheets meet at (-18000, -40500), where the town centre lies.

# Streets running north-south: easting of the centre line, width.
NS_STREETS = [(-20150, 6), (-19700, 6), (-19300, 6), (-18950, 6), (-18600, 8),
              (-18050, 14), (-17400, 8), (-17050, 6), (-16300, 6), (-15850, 6)]
# Bands running west-east: northing of the centre line, width, kind.
EW_BANDS = [(-42150, 6, "street"), (-41850, 6, "street"),
            (-41470, 180, "river"), (-41200, 8, "street"),
            (-40970, 40, "rail"), (-40530, 16, "street"),
            (-40100, 8, "street"), (-39800, 6, "street"),
            (-38850, 6, "street")]

TOWN_CENTRE = (-18600, -41200, -17400, -40100)   # subdivided into small blocks

HILL_EAST = Hill((-16750.0, -39330.0), 28.0, 220.0,
                 [(1, 0.10, 0.7), (2, 0.07, 2.1), (3, 0.04, 4.0)])
HILL_WEST = Hill((-19500.0, -40470.0), 14.0, 150.0,
                 [(1, 0.08, 3.3), (2, 0.09, 0.4), (3, 0.03, 1.9)])
HILL_SOUTH = Hill((-16520.0, -41760.0), 11.0, 110.0,
                  [(1, 0.12, 5.1), (2, 0.06, 1.2), (3, 0.04, 0.3)])
HILLS = [HILL_EAST, HILL_WEST, HILL_SOUTH]


def elevation(pos):
    # The plain undulates by well under a metre, staying below the lowest
    # contour (31 m).
    plain = 0.6 * math.sin((pos[0] + 20000.0) / 350.0) * math.cos((pos[1] + 42000.0) / 290.0)
    return BASE_HEIGHT + plain + sum(h.elevation(pos) for h in HILLS)


def river_centre(e):
    return -41470.0 + 22.0 * math.sin((e + 20000.0) / 430.0) \
        + 9.0 * math.sin((e + 20000.0) / 170.0 + 1.0)


def spot_height(code, pos, feats, size=20):
    h = round(elevation(pos), 1)
    feats.append(Point(code, pos, value=int(round(h * 10))))
    feats.append(Text(code, (pos[0] + 3.0, pos[1] + 1.0), "%.1f" % h, size,
                      value=int(round(h * 10))))


def subdivide(rect, step_x, step_y, width, rng):
    """Split a block rectangle by narrow streets into smaller blocks."""
    def cuts(a, b, step):
        n = max(1, int(round((b - a) / step)))
        size = (b - a) / n
        edges = [a]
        for i in range(1, n):
            edges.append(a + size * i + rng.uni(-0.12, 0.12) * size)
        return edges + [b]
    xs, ys = cuts(rect[0], rect[2], step_x), cuts(rect[1], rect[3], step_y)
    out = []
    for j in range(len(ys) - 1):
        for i in range(len(xs) - 1):
            out.append((xs[i] + (width / 2 if i else 0),
                        ys[j] + (width / 2 if j else 0),
                        xs[i + 1] - (width / 2 if i < len(xs) - 2 else 0),
                        ys[j + 1] - (width / 2 if j < len(ys) - 2 else 0)))
    return out


def town_features(seed):
    rng = Rng(seed)
    feats = []
    big_cells = []
    for j in range(len(EW_BANDS) - 1):
        n0, w0, k0 = EW_BANDS[j]
        n1, w1, k1 = EW_BANDS[j + 1]
        for i in range(len(NS_STREETS) - 1):
            e0, v0 = NS_STREETS[i]
            e1, v1 = NS_STREETS[i + 1]
            big_cells.append((e0 + v0 / 2, n0 + w0 / 2, e1 - v1 / 2, n1 - w1 / 2))

    blocks = []
    for cell in big_cells:
        c = centre(cell)
        if contains(TOWN_CENTRE, c):
            blocks += [("town", b) for b in subdivide(cell, 105, 100, 5, rng)]
        else:
            blocks.append(("outer", cell))

    school_done = False
    special = {}
    for kind, rect in blocks:
        feats.append(block_outline(rect))
        c = centre(rect)
        if kind == "town":
            touches_main = abs(rect[0] - (-18043)) < 1 or abs(rect[2] - (-18057)) < 1 \
                or abs(rect[1] - (-40522)) < 1 or abs(rect[3] - (-40538)) < 1
            if not school_done and rect[0] < -18400 and rect[1] > -40450:
                school_done = True
                special["school"] = rect
                continue
            if touches_main:
                fill_lots(rng, rect, feats, occupancy=0.6, solid=0.7,
                          lot=(14.0, 24.0), depth=(12.0, 20.0))
            else:
                fill_lots(rng, rect, feats)
        else:
            outer_block(rng, rect, feats, special)

    school(rng, special["school"], feats)
    streets_across_bands(feats)
    water_and_rail(rng, feats)
    hills(rng, feats)
    town_points(rng, feats)
    town_texts(feats)
    return feats


def outer_block(rng, rect, feats, special):
    c = centre(rect)
    e, n = c
    if contains(rect, HILL_EAST.centre):
        special["hill"] = rect
        scatter_points(rng, inset(rect, 20), 6331, 120.0, feats)
        return
    if contains(rect, HILL_WEST.centre) or (rect[0] < -19400 < rect[2] and
                                             rect[3] < -40530 and rect[3] > -40700):
        scatter_points(rng, inset(rect, 15), 6331, 90.0, feats)
        return
    if n < -41560:                                   # south of the river
        if e < -18050:
            paddies(rng, rect, feats)
        elif rect[0] < -17300 and rect[2] > -17100 and n > -41850:
            factory(rng, rect, feats)
        else:
            scatter_points(rng, inset(rect, 10), 6319 if e > -16700 else 6313,
                           120.0, feats)
        return
    if n < -40970:                                   # between rail and river
        fill_lots(rng, inset(rect, 1), feats, occupancy=0.08)
        scatter_points(rng, inset(rect, 40), 6313, 160.0, feats)
        return
    # North of the rail: farmland with a few farmsteads, fewer houses.
    fill_lots(rng, inset(rect, 1), feats, occupancy=0.04)
    for k in range(1):
        fx = rng.uni(rect[0] + 40, rect[2] - 60)
        fy = rng.uni(rect[1] + 40, rect[3] - 60)
        feats.append(house(rng, fx, fy, rng.uni(12, 16), rng.uni(10, 13)))
        feats.append(Area(3003, rect_pts(fx + 20, fy, fx + 28, fy + 6)))
    code = 6313 if e < -18600 else (6318 if n > -39800 else 6319)
    scatter_points(rng, inset(rect, 50), code, 190.0, feats)


def paddies(rng, rect, feats):
    x0, y0, x1, y1 = inset(rect, 6)
    x = x0 + 60
    while x < x1 - 30:
        feats.append(Line(6301, [(x, y0), (x + rng.uni(-4, 4), y1)]))
        x += rng.uni(55, 80)
    y = y0 + 50
    while y < y1 - 30:
        feats.append(Line(6301, [(x0, y), (x1, y + rng.uni(-3, 3))]))
        y += rng.uni(45, 70)
    scatter_points(rng, inset(rect, 20), 6311, 110.0, feats, jitter=0.15)
    # An irrigation channel and a footpath across the fields.
    w, h = x1 - x0, y1 - y0
    feats.append(Line(5102, [(x0, y0 + 0.45 * h), (x0 + 0.4 * w, y0 + 0.48 * h),
                             (x0 + 0.75 * w, y0 + 0.52 * h), (x1, y0 + 0.6 * h)]))
    feats.append(Line(2103, [(x0 + 0.05 * w, y1), (x0 + 0.25 * w, y0 + 0.7 * h),
                             (x0 + 0.35 * w, y0 + 0.2 * h), (x0 + 0.5 * w, y0)]))


def factory(rng, rect, feats):
    x0, y0, x1, y1 = inset(rect, 8)
    fence = rect_pts(x0, y0, x1, y1)
    feats.append(Line(6130, fence + [fence[0]], closed=True))
    feats.append(Area(3002, rect_pts(x0 + 20, y1 - 90, x0 + 140, y1 - 20)))
    feats.append(Area(3002, rect_pts(x0 + 160, y1 - 70, x0 + 230, y1 - 20)))
    feats.append(Area(3004, rect_pts(x0 + 20, y1 - 140, x0 + 100, y1 - 110)))
    for k in range(3):
        feats.append(CircleArc("E3", 4231, (x0 + 60 + 40 * k, y0 + 60),
                               12.0 + 2 * k, a0=15.0 * k))
    feats.append(Point(3548, (x0 + 80, y1 - 55)))
    feats.append(Point(4234, (x0 + 150, y1 - 100)))
    feats.append(Point(3545, (x0 + 195, y1 - 45)))
    feats.append(Point(3550, (x0 + 250, y0 + 40)))


def school(rng, rect, feats):
    x0, y0, x1, y1 = rect
    fence = rect_pts(x0 + 1, y0 + 1, x1 - 1, y1 - 1)
    feats.append(Line(6130, fence + [fence[0]], closed=True))
    feats.append(Area(3002, rect_pts(x0 + 6, y1 - 26, x1 - 6, y1 - 8)))
    feats.append(Area(3002, [(x0 + 6, y0 + 8), (x0 + 26, y0 + 8),
                             (x0 + 26, y1 - 34), (x0 + 6, y1 - 34)]))
    # Running track of the school ground: two arcs joined by straights.
    cx, cy = (x0 + x1) / 2 + 12, (y0 + y1) / 2 - 12
    r = 15.0
    feats.append(CircleArc("E4", 6130, (cx - 15, cy), r, 90.0, 270.0))
    feats.append(CircleArc("E4", 6130, (cx + 15, cy), r, -90.0, 90.0))
    feats.append(Line(6130, [(cx - 15, cy + r), (cx + 15, cy + r)]))
    feats.append(Line(6130, [(cx - 15, cy - r), (cx + 15, cy - r)]))
    feats.append(Point(3524, (x0 + 40, y1 - 40)))
    feats.append(CircleArc("E3", 4231, (x1 - 12, y0 + 12), 5.0, a0=45.0))
    feats.append(Text(8131, (x0 + 30, y0 + 4), "緑ケ丘小学校", 25, 2))


def streets_across_bands(feats):
    """Level crossings and bridges where a street crosses the rail or river."""
    for e, w in [(-18950, 6), (-18050, 14), (-17050, 6)]:
        for side in (-w / 2, w / 2):
            feats.append(Line(2101, [(e + side, -40990), (e + side, -40950)]))
    for e, w in [(-18050, 14), (-17050, 6)]:
        for side in (-w / 2, w / 2):
            feats.append(Line(2203, [(e + side, -41560), (e + side, -41380)]))


def water_and_rail(rng, feats):
    es = [-20050 + 25.0 * i for i in range(int(4100 / 25) + 1)]
    for side in (-14.0, 14.0):
        feats.append(Line(5101, [(e, river_centre(e) + side) for e in es]))
    # Flow direction marks along the river, flowing east.
    pairs = []
    for e in (-19600, -18800, -17800, -16800, -16200):
        p = (e, river_centre(e))
        q = (e + 20, river_centre(e + 20))
        pairs.append((p, q))
    feats.append(Direction(5241, pairs[:3]))
    feats.append(Direction(5241, pairs[3:]))
    feats.append(Line(2301, [(-20050, -40970), (-15950, -40970)]))
    # District boundaries along the two main streets.
    feats.append(Line(1106, [(-18050, -38950), (-18050, -42050)]))
    feats.append(Line(1106, [(-20050, -40530), (-15950, -40530)]))
    # Station square with a roundabout island and a bus turning circle.
    feats.append(CircleArc("E3", 2101, (-18330, -41080), 12.0, a0=10.0))
    feats.append(CircleArc("E4", 2101, (-18330, -41080), 30.0, 200.0, 340.0))
    feats.append(Area(3002, rect_pts(-18420, -41030, -18240, -41000)))
    # Turning loop at the end of the lane to the pumping station.
    feats.append(CircleArc("E4", 2101, (-16960, -41300), 11.0, 120.0, 420.0))
    for side in (-3.0, 3.0):
        feats.append(Line(2101, [(-17047, -41300 + side), (-16971, -41300 + side)]))


def hills(rng, feats):
    feats += contours(HILL_EAST, range(32, 58, 2), 3)
    feats += contours(HILL_EAST, [31], 3)
    feats += contours(HILL_WEST, range(32, 44, 2), 2)
    feats += contours(HILL_WEST, [31], 2)
    feats += contours(HILL_SOUTH, range(32, 42, 2), 3)
    feats += contours(HILL_SOUTH, [31], 3)
    # A round reservoir tank on the east hill and the curve of its access road.
    feats.append(CircleArc("E3", 4231, (-16560, -39240), 10.0, a0=30.0))
    feats.append(CircleArc("E4", 2101, (-16560, -39240), 25.0, 200.0, 300.0))
    ce = HILL_EAST.centre
    # Garden path winding up to the shrine on the top.
    path = [polar(ce, 330 - 11 * i, -100 + 23 * i) for i in range(29)]
    feats.append(Line(2106, path))
    feats.append(Point(7301, (ce[0] + 4, ce[1] - 3),
                       value=int(round(elevation((ce[0] + 4, ce[1] - 3)) * 10))))
    feats.append(Text(7301, (ce[0] + 8, ce[1] - 12),
                      "%.1f" % round(elevation((ce[0] + 4, ce[1] - 3)), 1), 20,
                      value=int(round(elevation((ce[0] + 4, ce[1] - 3)) * 10))))
    feats.append(Point(3521, (ce[0] - 20, ce[1] + 15)))
    feats.append(Area(3001, rect_pts(ce[0] - 32, ce[1] + 24, ce[0] - 18, ce[1] + 34)))
    feats.append(Direction(4207, [((ce[0] - 25, ce[1] - 30),
                                   (ce[0] - 25, ce[1] - 10))]))
    temple = (ce[0] - 250, ce[1] - 150)
    feats.append(Area(3001, rect_pts(temple[0], temple[1], temple[0] + 24,
                                     temple[1] + 16)))
    feats.append(Point(3522, (temple[0] + 12, temple[1] - 12)))
    scatter_points(rng, (temple[0] + 40, temple[1] - 50, temple[0] + 100,
                         temple[1] + 10), 6215, 20.0, feats, margin=0.0)
    feats.append(Point(4202, (ce[0] + 60, ce[1] - 200)))
    feats.append(Point(4204, (ce[0] - 200, ce[1] + 90)))
    feats.append(Point(6332, (ce[0] + 150, ce[1] + 60)))
    feats.append(Point(6332, (ce[0] + 180, ce[1] + 20)))
    for level, ang in ((50, 25.0), (50, 205.0), (40, 120.0), (40, 300.0)):
        ring = HILL_EAST.contour(level)
        feats.append(Text(8173, ring[int(len(ring) * ang / 360)], str(level), 18,
                          angle=upright(ang + 90.0)))
    cw = HILL_WEST.centre
    feats.append(Point(3521, (cw[0], cw[1] + 5)))
    feats.append(Area(3001, rect_pts(cw[0] - 6, cw[1] + 12, cw[0] + 6, cw[1] + 22)))
    feats.append(Direction(4207, [((cw[0] + 30, cw[1] + 5), (cw[0] + 12, cw[1] + 5))]))
    spot_height(7312, (cw[0] + 15, cw[1] - 8), feats)


def upright(deg):
    """A text angle along a direction, turned so that the text is not upside down."""
    while deg > 90.0:
        deg -= 180.0
    while deg <= -90.0:
        deg += 180.0
    return deg


def town_points(rng, feats):
    pts = [
        (3509, (-18480, -40300)), (3515, (-18062, -40548)),
        (2262, (-18470, -40320)), (4115, (-18300, -40180)),
        (4221, (-19100, -39600)), (4221, (-18700, -39300)),
        (4142, (-18610, -40200)), (4142, (-18610, -40050)),
        (4132, (-18950, -39950)), (3526, (-17900, -40300)),
        (3530, (-17250, -40260)), (4115, (-17700, -40150)),
        (3532, (-18300, -40700)), (3534, (-18150, -40560)),
        (3516, (-18560, -40800)), (2221, (-18300, -41040)),
        (2221, (-18370, -41040)), (6212, (-18500, -41100)),
        (3503, (-18480, -40600)), (4101, (-18050, -40700)),
        (4101, (-18050, -40900)), (2246, (-18064, -40520)),
        (3556, (-17050, -41370)), (4251, (-17030, -41440)),
        (6212, (-17600, -41100)), (3536, (-17200, -41100)),
        (4101, (-17500, -40530)), (2246, (-17040, -40515)),
    ]
    for code, p in pts:
        feats.append(Point(code, p))
    feats.append(Point(7302, (-18043, -40300), value=int(round(elevation((-18043, -40300)) * 10))))
    feats.append(Point(7303, (-18590, -40980), value=int(round(elevation((-18590, -40980)) * 10))))
    feats.append(Point(7304, (-17060, -39850), value=int(round(elevation((-17060, -39850)) * 10))))
    feats.append(Point(7305, (-16310, -41190), value=int(round(elevation((-16310, -41190)) * 10))))
    for p in [(-18950, -39800), (-19700, -40100), (-18600, -40530),
              (-17400, -40100), (-16300, -39800), (-19300, -41200),
              (-18950, -41850), (-17400, -41200), (-16300, -41850),
              (-17050, -40530)]:
        spot_height(7311, (p[0] + 6, p[1] + 6), feats)
    for p in [(-16600, -39700), (-16900, -39150), (-19650, -40600)]:
        spot_height(7312, p, feats)


def town_texts(feats):
    T = Text
    feats += [
        # Sheet 1 (north-west)
        T(8110, (-19900, -39150), "若葉市", 50, 30),
        T(8115, (-19000, -39500), "緑ケ丘一丁目", 40, 20),
        T(8117, (-19750, -39950), "西原", 35, 15),
        T(8121, (-18054, -39700), "桜並木通り", 30, 5, vertical=True),
        T(8131, (-18480, -40285), "若葉郵便局", 22, 1),
        T(8131, (-19480, -40430), "天神社", 22, 1),
        T(8131, (-18540, -40140), "若葉市緑ケ丘地区まちづくりセンター・地域交流会館", 18, 0),
        T(8117, (-19520, -40330), "宮前", 30, 10, vertical=True),
        # Sheet 2 (north-east)
        T(8115, (-17800, -39500), "緑ケ丘二丁目", 40, 20),
        T(8171, (-16800, -39290), "天神山", 35, 10),
        T(8131, (-16990, -39455), "宝泉寺", 22, 2, vertical=True),
        T(8131, (-17380, -40300), "社会福祉法人みどり会特別養護老人ホームさくらの里", 18, 0),
        T(8131, (-17930, -40290), "緑ケ丘公民館", 20, 1),
        T(8181, (-16700, -39800), "若葉市立天神山自然公園", 25, 4),
        T(8121, (-17700, -40536), "中央通り", 30, 10),
        # Sheet 3 (south-west)
        T(8115, (-19200, -41000), "若葉町一丁目", 40, 20),
        T(8117, (-19500, -41750), "下河原", 35, 15),
        T(8121, (-18054, -41300), "桜並木通り", 30, 5, vertical=True),
        T(8121, (-19000, -40536), "中央通り", 30, 10),
        T(8124, (-18400, -41022), "緑ケ丘駅", 28, 4),
        T(8123, (-19500, -40985), "若葉電鉄本線", 28, 6),
        T(8125, (-18120, -41500), "若葉橋", 22, 2, vertical=True),
        T(8151, (-19300, -41480), "柳川", 40, 30, angle=2.0),
        T(8131, (-18290, -40720), "若葉市民病院", 20, 1),
        T(8131, (-18580, -40830), "若葉消防署", 20, 1),
        T(8131, (-18140, -40600), "若葉信用金庫緑ケ丘支店", 18, 0),
        T(8181, (-18560, -41180), "若葉町土地区画整理事業施行区域（第二工区・造成中）", 18, 0),
        # Sheet 4 (south-east)
        T(8115, (-17850, -41120), "若葉町二丁目", 40, 20),
        T(8117, (-16500, -41700), "東原", 35, 15, vertical=True),
        T(8151, (-16900, -41478), "柳川", 40, 30, angle=-3.0),
        T(8125, (-17085, -41520), "柳橋", 22, 2, vertical=True),
        T(8123, (-17300, -40985), "若葉電鉄本線", 28, 6),
        T(8131, (-17380, -41700), "株式会社若葉精機製作所緑ケ丘工場第二製造棟・倉庫", 18, 0),
        T(8131, (-17080, -41410), "柳川排水機場", 18, 1),
        T(8181, (-16950, -41960),
          "この付近一帯は土地区画整理事業により造成中のため地形が変化することがある", 16, 0),
    ]


# --------------------------------------------------------------------------
# Writing one sheet.

class SheetWriter:
    def __init__(self, name, title, ll_n, ll_e, unit_field, height, width):
        self.name, self.title = name, title
        self.ll_n, self.ll_e = ll_n, ll_e
        self.ur_n, self.ur_e = ll_n + height, ll_e + width
        self.unit_field = unit_field
        unit = 1000 if unit_field in (0, 999) else unit_field
        self.per_metre = 1000.0 / unit
        self.rect = (ll_e, ll_n, self.ur_e, self.ur_n)
        self.serial = 0

    # ---- header

    def header(self, notes):
        title = to_jis(self.title).decode("ascii").ljust(20)[:20]
        r1 = "I " + self.name.ljust(8)[:8] + title + "20230920" + "    2500"
        r1 = r1.ljust(65) + "%02d" % len(notes)
        r2 = "%7d%7d%7d%7d" % (self.ll_n, self.ll_e, self.ur_n, self.ur_e)
        r2 = r2.ljust(44) + "%3d" % self.unit_field
        r3 = "M JGD2011 PLANE RECTANGULAR ZONE IX"
        return [r1, r2, r3] + ["N " + n for n in notes]

    # ---- coordinates

    def dm(self, p):
        return (int(math.floor((p[1] - self.ll_n) * self.per_metre + 0.5)),
                int(math.floor((p[0] - self.ll_e) * self.per_metre + 0.5)))

    def inside(self, p):
        return contains(self.rect, p)

    def element(self, tag, code, dim, pc, rc, pos=None, value=None, kind=0):
        # Columns 7-12 get the element's serial number once the order of
        # the file is known (see layered).
        s = tag + "%4d" % code + "000000" + " " * 8 + str(dim)
        s += "  " + (str(kind) if kind else " ") + "   " + "%4d%4d" % (pc, rc)
        if pos is not None or value is not None:
            s += "%7d%7d" % self.dm(pos) if pos is not None else " " * 14
        if value is not None:
            s += "%7d" % value
        return s

    def coord_records(self, dm_pts, dim, zs=None):
        per = 4 if dim == 3 else 6
        out = []
        for k in range(0, len(dm_pts), per):
            rec = ""
            for i, (n, e) in enumerate(dm_pts[k:k + per]):
                rec += "%7d%7d" % (n, e)
                if dim == 3:
                    rec += "%7d" % zs[k + i]
            out.append(rec)
        return out

    def line_records(self, tag, code, dm_pts, dim=2, value=0, z=None):
        zs = None
        if dim == 3:
            zs = [int(round((z or 0) * self.per_metre))] * len(dm_pts)
        recs = self.coord_records(dm_pts, dim, zs)
        head = self.element(tag, code, dim, len(dm_pts), len(recs),
                            value=value if keeps_value(code) and value else None)
        return [head] + recs

    # ---- features

    def clip(self, pts, closed=False):
        pieces = clip_polyline(pts, self.rect)
        if closed and len(pieces) > 1 and pieces[0][0] == pts[0] \
                and pieces[-1][-1] == pts[-1]:
            pieces[0] = pieces.pop()[:-1] + pieces[0]
        out = []
        for piece in pieces:
            d = dedupe([self.dm(p) for p in piece])
            if len(d) >= 2:
                out.append(d)
        return out

    def records(self, f):
        if isinstance(f, Area):
            if all(self.inside(p) for p in f.pts):
                return self.line_records("E1", f.code, [self.dm(p) for p in f.pts])
            return []
        if isinstance(f, Line):
            out = []
            for piece in self.clip(f.pts, f.closed):
                # The point count has four columns: longer lines go out in
                # parts that share their end points.
                for k in range(0, len(piece) - 1, MAX_POINTS - 1):
                    out += self.line_records(f.tag, f.code, piece[k:k + MAX_POINTS],
                                             f.dim, f.value, f.z)
            return out
        if isinstance(f, CircleArc):
            c, r = f.centre, f.radius
            if all(self.inside(p) for p in ((c[0] - r, c[1] - r), (c[0] + r, c[1] + r))):
                pts = [self.dm(p) for p in f.three_points()]
                head = self.element(f.tag, f.code, 2, 3, 1)
                return [head] + self.coord_records(pts, 2)
            out = []
            for piece in self.clip(f.polyline(), f.tag == "E3"):
                out += self.line_records("E2", f.code, piece)
            return out
        if isinstance(f, Point):
            if not self.inside(f.pos):
                return []
            value = f.value if keeps_value(f.code) else None
            return [self.element("E5", f.code, 2, 1, 0, pos=f.pos, value=value)]
        if isinstance(f, Direction):
            pairs = [pq for pq in f.pairs if self.inside(pq[0]) and self.inside(pq[1])]
            if not pairs:
                return []
            pts = [self.dm(p) for pq in pairs for p in pq]
            recs = self.coord_records(pts, 2)
            return [self.element("E6", f.code, 2, len(pts), len(recs))] + recs
        if isinstance(f, Text):
            if not self.inside(f.pos):
                return []
            return self.text_records(f)
        raise TypeError(f)

    def text_records(self, t):
        if t.kind == 1:
            data, count, cap = to_jis(t.text).decode("ascii"), len(t.text), 64
        else:
            data, count, cap = t.text, len(t.text), 64
        parts = [data[k:k + cap] for k in range(0, len(data), cap)]
        lead = "%1d%7.1f%5d%5d%2d" % (1 if t.vertical else 0, t.angle, t.size,
                                      t.spacing, 0)
        value = t.value if keeps_value(t.code) and t.value else None
        head = self.element("E7", t.code, 2, count, len(parts), pos=t.pos,
                            value=value, kind=t.kind)
        return [head] + [lead + p for p in parts]

    def layer_of(self, f):
        return f.code // 100


def dedupe(pts):
    out = []
    for p in pts:
        if not out or out[-1] != p:
            out.append(p)
    return out


def clip_segment(a, b, rect):
    """Liang-Barsky: the part of segment ab inside rect, with its parameters."""
    x0, y0, x1, y1 = rect
    dx, dy = b[0] - a[0], b[1] - a[1]
    t0, t1 = 0.0, 1.0
    for p, q in ((-dx, a[0] - x0), (dx, x1 - a[0]), (-dy, a[1] - y0),
                 (dy, y1 - a[1])):
        if p == 0:
            if q < 0:
                return None
        else:
            t = q / p
            if p < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    if t0 > t1:
        return None
    pa = a if t0 == 0.0 else (a[0] + t0 * dx, a[1] + t0 * dy)
    pb = b if t1 == 1.0 else (a[0] + t1 * dx, a[1] + t1 * dy)
    return pa, pb, t0, t1


def clip_polyline(pts, rect):
    pieces, cur = [], []
    for a, b in zip(pts, pts[1:]):
        c = clip_segment(a, b, rect)
        if c is None:
            if cur:
                pieces.append(cur)
                cur = []
            continue
        pa, pb, t0, t1 = c
        if cur and t0 == 0.0:
            cur.append(pb)
        else:
            if cur:
                pieces.append(cur)
            cur = [pa, pb]
        if t1 < 1.0:
            pieces.append(cur)
            cur = []
    if cur:
        pieces.append(cur)
    return pieces


def layered(writer, feats, blank_every=3):
    """Element records grouped by layer, each layer opened by an "H " record."""
    by_layer = {}
    for f in feats:
        recs = writer.records(f)
        if recs:
            by_layer.setdefault(writer.layer_of(f), []).append(recs)
    out = []
    for i, layer in enumerate(sorted(by_layer)):
        if i and i % blank_every == 0:
            out.append("")
        elems = by_layer[layer]
        out.append("H %02d%6d" % (layer, len(elems)))
        for recs in elems:
            k = 0
            while k < len(recs):
                head = recs[k]
                writer.serial = writer.serial % 999999 + 1
                recs[k] = head[:6] + "%06d" % writer.serial + head[12:]
                k += 1 + int(head[31:35])
            out += recs
    return out


NOTES = ["20230920 AERIAL PHOTOGRAPHY 1:8000",
         "20240115 FIELD COMPLETION AND ANNOTATION"]


def write_records(path, records):
    data = "".join(r + "\r\n" for r in records).encode("ascii")
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def write_samples(folder, seed):
    feats = town_features(seed)
    paths = []
    for name, title, ll_n, ll_e, unit in SHEETS:
        w = SheetWriter(name, title, ll_n, ll_e, unit, SHEET_HEIGHT, SHEET_WIDTH)
        recs = w.header(NOTES) + layered(w, feats)
        path = os.path.join(folder, name + ".SHI")
        write_records(path, recs)
        paths.append(path)
    return paths


# --------------------------------------------------------------------------
# Benchmark sheet: the 1:5000 sheet 09LD35 filled pass after pass with
# blocks of houses, contours, symbols and annotations until the size is
# reached.  Passes overlap; the content is meant to be read, not looked at.

BENCH_NAMES = ["緑ケ丘一丁目", "若葉町二丁目", "天神山", "柳川", "若葉郵便局",
               "若葉市緑ケ丘地区まちづくりセンター・地域交流会館", "桜並木通り",
               "この付近一帯は土地区画整理事業により造成中のため地形が変化することがある"]
BENCH_POINTS = [3509, 3515, 3516, 3521, 3522, 3524, 3532, 3534, 4101, 4115,
                4142, 4221, 6311, 6313, 6331]


def bench_pass(rng, rect):
    """One pass over the sheet, handed out a row of blocks at a time."""
    x0, y0, x1, y1 = rect
    ox, oy = rng.uni(0, 60), rng.uni(0, 50)
    hill = Hill((rng.uni(x0 + 500, x1 - 500), rng.uni(y0 + 500, y1 - 500)),
                rng.uni(30, 60), rng.uni(500, 900),
                [(1, 0.1, rng.uni(0, 6)), (2, 0.07, rng.uni(0, 6)),
                 (3, 0.05, rng.uni(0, 6))])
    feats = []
    for level in range(32, 90, 2):
        pts = hill.contour(level, spacing=6.0)
        if pts:
            feats.append(Line(contour_code(level), pts, value=level, dim=3,
                              z=level, closed=True))
    y = y0 + oy
    while y + 90 < y1:
        x = x0 + ox
        while x + 100 < x1:
            fill_bench_block(rng, (x + 2.5, y + 2.5, x + 97.5, y + 82.5), feats)
            x += 100
        y += 85
        yield feats
        feats = []


def fill_bench_block(rng, rect, feats):
    feats.append(block_outline(rect))
    fill_lots(rng, rect, feats)
    c = centre(rect)
    feats.append(Point(rng.pick(BENCH_POINTS), (c[0] + rng.uni(-30, 30), c[1])))
    spot_height(7311, (rect[0] + 2, rect[1] + 2), feats)
    if rng.chance(0.3):
        feats.append(Text(8131 if rng.chance(0.5) else 8115, (rect[0] + 5, c[1]),
                          rng.pick(BENCH_NAMES), 18, 1, vertical=rng.chance(0.2)))
    if rng.chance(0.1):
        feats.append(CircleArc("E3", 4231, c, 8.0, a0=rng.uni(0, 90)))
        feats.append(CircleArc("E4", 2101, (rect[0], rect[1]), 6.0, 0.0, 90.0))
        feats.append(Direction(5241, [(c, (c[0] + 10, c[1] + 3))]))


def write_large(folder, megabytes, seed):
    target = int(megabytes * 1000000)
    w = SheetWriter("09LD35", "緑ケ丘", -42000.0, -20000.0, 999, 3000.0, 4000.0)
    path = os.path.join(folder, "LARGE%d.SHI" % megabytes)
    rng = Rng(seed)
    size = 0
    with open(path, "wb") as f:
        def put(recs):
            data = "".join(r + "\r\n" for r in recs).encode("ascii")
            f.write(data)
            return len(data)
        size += put(w.header(NOTES))
        while size < target:
            for row_done in bench_pass(rng, w.rect):
                size += put(layered(w, row_done))
                if size >= target:
                    break
    return [path]


# --------------------------------------------------------------------------
# Validator: reads a written file back by columns, independently of the
# writer above, checks it and counts what the converter will make of it.

class CheckError(Exception):
    pass


def field(rec, a, b):
    return rec[a - 1:b]


def int_field(text):
    s = text.lstrip(" ")
    i = 0
    if s[:1] in "+-":
        i = 1
    j = i
    while j < len(s) and s[j].isdigit():
        j += 1
    return int(s[:j]) if j > i else 0


def check_file(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n"):
        raise CheckError("does not end with CR LF")
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
        raise CheckError("line ends other than CR LF")
    if data.translate(None, bytes(range(0x20, 0x7F)) + b"\r\n"):
        raise CheckError("bytes outside printable ASCII")
    recs = data.decode("ascii").split("\r\n")[:-1]
    for i, r in enumerate(recs):
        if len(r) > MAX_RECORD:
            raise CheckError("record %d longer than %d characters" % (i + 1, MAX_RECORD))
    if len(recs) < 3:
        raise CheckError("fewer than three header records")
    r1, r2 = recs[0], recs[1]
    n = int_field(field(r1, 66, 67))
    limit = 3 * max(n, 0) + 3
    ll_n, ll_e = float(field(r2, 1, 7)), float(field(r2, 8, 14))
    ur_n, ur_e = float(field(r2, 15, 21)), float(field(r2, 22, 28))
    unit = int_field(field(r2, 45, 47))
    if unit < 1 or unit == 999:
        unit = 1000
    per_m = 1000.0 / unit
    max_n, max_e = (ur_n - ll_n) * per_m, (ur_e - ll_e) * per_m
    if max_n <= 0 or max_e <= 0:
        raise CheckError("sheet corners out of order")
    start = None
    for k in range(3, min(3 + limit, len(recs))):
        if recs[k][:2] == "H ":
            start = k + 1
            break
        if recs[k][:1] == "E":
            raise CheckError("element record %d inside the header" % (k + 1))
    if start is None:
        raise CheckError("no layer header within the header search")

    tags, codes = {}, {}
    entries = {"LINE": 0, "POINT": 0, "TXTFIG": 0}
    other = {"H": 1, "blank": 0}

    def coords(rec, dim, count, k):
        step = 7 * dim
        if len(rec) != step * count:
            raise CheckError("record %d: %d characters for %d points" % (k, len(rec), count))
        pts = []
        for j in range(count):
            nv = rec[step * j:step * j + 7]
            ev = rec[step * j + 7:step * j + 14]
            if not (nv.strip().lstrip("-").isdigit() and ev.strip().lstrip("-").isdigit()):
                raise CheckError("record %d: coordinate field not an integer" % k)
            pn, pe = int(nv), int(ev)
            if not (0 <= pn <= max_n and 0 <= pe <= max_e):
                raise CheckError("record %d: point outside the sheet" % k)
            pts.append((pn, pe))
        return pts

    i = start
    while i < len(recs):
        rec = recs[i]
        i += 1
        if rec[:2] == "H ":
            other["H"] += 1
            continue
        if rec == "":
            other["blank"] += 1
            continue
        tag = rec[:2]
        if tag not in ("E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"):
            raise CheckError("record %d: unexpected record" % i)
        code = int_field(field(rec, 3, 6))
        dim = int_field(field(rec, 21, 21))
        pc = int_field(field(rec, 28, 31))
        rc = int_field(field(rec, 32, 35))
        value = int_field(field(rec, 50, 56))
        if value and not keeps_value(code):
            raise CheckError("record %d: value on code %d" % (i, code))
        tags[tag] = tags.get(tag, 0) + 1
        codes.setdefault(tag, set()).add(code)
        follow = recs[i:i + rc]
        if len(follow) != rc:
            raise CheckError("record %d: file ends inside the element" % i)
        if tag in ("E1", "E2", "E3", "E4", "E6"):
            per = 4 if dim == 3 else 6
            if dim not in (2, 3) or pc < 1 or rc != (pc + per - 1) // per:
                raise CheckError("record %d: point and record counts disagree" % i)
            pts = []
            for k, r in enumerate(follow):
                pts += coords(r, dim, min(per, pc - per * k), i + k + 1)
            if tag == "E1" and pts[0] != pts[-1]:
                raise CheckError("record %d: area not closed" % i)
            if tag in ("E3", "E4"):
                (a, b, c) = pts
                if pc != 3 or (b[0] - a[0]) * (c[1] - a[1]) == (b[1] - a[1]) * (c[0] - a[0]):
                    raise CheckError("record %d: three points on a line" % i)
            if tag == "E6":
                if pc % 2 or pc > 512 or any(pts[k] == pts[k + 1] for k in range(0, pc, 2)):
                    raise CheckError("record %d: bad direction pairs" % i)
                entries["POINT"] += pc // 2
            else:
                entries["LINE"] += 1
        elif tag == "E5":
            coords(field(rec, 36, 49), 2, 1, i)
            if rc != 0:
                raise CheckError("record %d: point with following records" % i)
            entries["POINT"] += 1
        elif tag == "E7":
            coords(field(rec, 36, 49), 2, 1, i)
            kind = int_field(field(rec, 24, 24))
            cap = 32 if kind == 1 else 64
            width = 2 if kind == 1 else 1
            if kind not in (1, 2) or pc < 1 or rc != (pc + cap - 1) // cap:
                raise CheckError("record %d: character and record counts disagree" % i)
            text = ""
            for k, r in enumerate(follow):
                if r[:1] not in "01" or len(r) <= 20:
                    raise CheckError("record %d: bad text record" % (i + k + 1))
                float(field(r, 2, 8))
                if int_field(field(r, 9, 13)) < 1:
                    raise CheckError("record %d: no character size" % (i + k + 1))
                text += field(r, 21, 84)
                if k < rc - 1 and len(r) != 84:
                    raise CheckError("record %d: short text record" % (i + k + 1))
            raw = text.encode("ascii")
            if len(raw) != width * pc:
                raise CheckError("record %d: text of %d bytes for %d characters"
                                 % (i, len(raw), pc))
            if kind == 1:
                if any(not 0x21 <= b <= 0x7E for b in raw):
                    raise CheckError("record %d: JIS byte out of range" % i)
                uni = (b"\x1b$B" + raw + b"\x1b(B").decode("iso2022_jp")
                sjis = b"".join(bytes(jis_pair_to_shift_jis(raw[k], raw[k + 1]))
                                for k in range(0, len(raw), 2))
                if len(uni) != pc or sjis != uni.encode("shift_jis"):
                    raise CheckError("record %d: JIS text does not convert" % i)
            entries["TXTFIG"] += 2 if len(raw) > 40 else 1
        i += rc
    return {"bytes": len(data), "records": len(recs), "tags": tags,
            "codes": codes, "entries": entries, "other": other,
            "name": field(r1, 3, 10).rstrip(), "unit": unit}


def describe(path, s):
    lines = ["%s: %d bytes, %d records, sheet %s, unit %d" %
             (os.path.basename(path), s["bytes"], s["records"], s["name"], s["unit"])]
    for tag in sorted(s["tags"]):
        lines.append("  %s %5d  codes %s" % (tag, s["tags"][tag],
                                            " ".join(str(c) for c in sorted(s["codes"][tag]))))
    lines.append("  H records %d, blank lines %d" % (s["other"]["H"], s["other"]["blank"]))
    lines.append("  converter entries: LINE %(LINE)d, POINT %(POINT)d, TXTFIG %(TXTFIG)d"
                 % s["entries"])
    return "\n".join(lines)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("folder", help="output folder (created when missing)")
    ap.add_argument("--large", type=int, metavar="MB",
                    help="write one benchmark sheet of about MB megabytes instead")
    ap.add_argument("--seed", type=int, default=2500, help="random seed (default 2500)")
    ap.add_argument("--quiet", action="store_true", help="print nothing on success")
    args = ap.parse_args(argv)
    if args.large is not None and args.large < 1:
        ap.error("--large needs at least 1")
    os.makedirs(args.folder, exist_ok=True)
    if args.large:
        paths = write_large(args.folder, args.large, args.seed)
    else:
        paths = write_samples(args.folder, args.seed)
    failed = False
    for p in paths:
        try:
            s = check_file(p)
        except CheckError as e:
            print("%s: %s" % (p, e), file=sys.stderr)
            failed = True
            continue
        if not args.quiet:
            print(describe(p, s))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
