/*
 * Turns a bitmap of ink into centre-line polylines. Thin peels the ink down to a skeleton,
 * DistanceTransform measures how deep each ink pixel lies, and TraceSkeleton makes a graph of the
 * skeleton, cleans it, joins its edges into strokes and then smooths, extends and simplifies them.
 * RingFill covers an area instead, by thinning and tracing the rim of the region at growing
 * depths. Pixels are stored at y * w + x, so a distance map must have the same size as the
 * skeleton it is used with.
 */
#include "Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace kanjifont {
namespace {

// Neighbour order: N, NE, E, SE, S, SW, W, NW (y upward); even k are the
// 4-neighbours, odd k the diagonals.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// The order must run round the pixel without a jump, because Thin counts changes between
// consecutive k, and the loops that step k by 2 rely on even k being the 4-neighbours.
constexpr int kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};

double Dist(const Pt& a, const Pt& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double Length(const Polyline& line) {
    double total = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) total += Dist(line[i - 1], line[i]);
    return total;
}

// Projects p onto the segment and clamps the position t to its ends. For a = (0,0) and b = (10,0),
// p = (3,4) gives t = 0.3 and distance 4, while p = (13,4) gives t = 1.3, clamped to 1, and
// distance 5. A segment of length zero is treated as a point.
double SegmentDistance(const Pt& p, const Pt& a, const Pt& b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    if (len2 <= 0.0) return Dist(p, a);
    double t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return Dist(p, Pt{a.x + t * vx, a.y + t * vy});
}

// Douglas-Peucker step: the point farthest from the chord is kept if it lies beyond the tolerance,
// and both halves are then handled in the same way. The caller must have marked first and last
// already. On a closed line both ends coincide, so the distance is taken to that point and the
// ring is first split at its far side.
void SimplifyRange(const Polyline& line, std::size_t first, std::size_t last, double tolerance,
                   std::vector<bool>& keep) {
    if (last <= first + 1) return;
    double worst = -1.0;
    std::size_t worstIndex = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = SegmentDistance(line[i], line[first], line[last]);
        if (d > worst) {
            worst = d;
            worstIndex = i;
        }
    }
    if (worst > tolerance) {
        keep[worstIndex] = true;
        SimplifyRange(line, first, worstIndex, tolerance, keep);
        SimplifyRange(line, worstIndex, last, tolerance, keep);
    }
}

// Point at arc length s from the start of the polyline (its end if shorter).
Pt PointAt(const Polyline& line, double s) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double d = Dist(line[i - 1], line[i]);
        // A repeated point gives d = 0 and is stepped over, as s / d would otherwise divide by
        // zero when s is 0.
        if (d >= s && d > 0.0) {
            const double t = s / d;
            return Pt{line[i - 1].x + t * (line[i].x - line[i - 1].x), line[i - 1].y + t * (line[i].y - line[i - 1].y)};
        }
        s -= d;
    }
    // Needs at least one point in the line.
    return line.back();
}

// Five-point moving average that leaves the number of points unchanged. Sums are read from the
// input and written to a copy, so a point already smoothed does not feed into the next one. The
// two ends of an open line stay where they are.
Polyline Smooth(const Polyline& line, bool closed) {
    const std::size_t n = line.size();
    if (n < 5) return line;
    Polyline out(line);
    if (closed) {
        // first == last; smooth the n - 1 distinct points cyclically
        const std::size_t m = n - 1;
        for (std::size_t i = 0; i < m; ++i) {
            double sx = 0.0, sy = 0.0;
            for (int k = -2; k <= 2; ++k) {
                // Adding m before subtracting 2 keeps the unsigned index from wrapping below zero:
                // with m = 10, i = 0 and k = -2 it is (0 + 10 + 0 - 2) % 10 = 8.
                const Pt& p = line[(i + m + static_cast<std::size_t>(k + 2) - 2) % m];
                sx += p.x;
                sy += p.y;
            }
            out[i] = Pt{sx / 5.0, sy / 5.0};
        }
        out[m] = out[0];
        return out;
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const std::size_t lo = i >= 2 ? i - 2 : 0;
        const std::size_t hi = std::min(n - 1, i + 2);
        // keep the window symmetric so that the ends are not dragged
        const std::size_t r = std::min(i - lo, hi - i);
        double sx = 0.0, sy = 0.0;
        for (std::size_t j = i - r; j <= i + r; ++j) {
            sx += line[j].x;
            sy += line[j].y;
        }
        const double cnt = static_cast<double>(2 * r + 1);
        out[i] = Pt{sx / cnt, sy / cnt};
    }
    return out;
}

// An end pixel, a lone pixel or a cluster of touching junction pixels, at the mean of its pixel
// centres. A node merged into another stays in the vector with alive off, so node indices remain
// valid.
struct Node {
    Pt pos{0.0, 0.0};
    bool junction = false;
    bool alive = true;
};

// A run of pixel centres from node a to node b, both indices into the node vector; pts.front()
// belongs to a and pts.back() to b. Loops keep -1 for both, so they must be skipped before a node
// is looked up. Removed edges stay in place with alive off, because partner and done are indexed
// by edge number.
struct Edge {
    int a = -1;
    int b = -1;
    Polyline pts;
    bool alive = true;
    bool loop = false;  // closed run of pixels without any node
};

}  // namespace

// The result is a subset of the input points in their order, with both ends included. Marking
// points first and copying afterwards keeps that order whatever way the recursion went.
Polyline Simplify(const Polyline& line, double tolerance) {
    if (line.size() <= 2) return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = true;
    keep.back() = true;
    SimplifyRange(line, 0, line.size() - 1, tolerance, keep);
    Polyline out;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (keep[i]) out.push_back(line[i]);
    return out;
}

// Zhang-Suen thinning. Each pass decides against an unchanged image and clears its pixels together
// afterwards; clearing during the scan would make the result depend on the scan order. The work
// ends after a round in which neither pass removed a pixel.
Image Thin(const Image& ink) {
    Image img = ink;
    const int w = img.w, h = img.h;
    std::vector<int> active;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (img.on(x, y)) active.push_back(y * w + x);
    std::vector<int> remove;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            remove.clear();
            for (int p : active) {
                const int x = p % w, y = p / w;
                // The active list is compacted after both passes, so the second still meets pixels
                // the first has cleared.
                if (!img.v[static_cast<std::size_t>(p)]) continue;
                int n[8];
                int count = 0;
                for (int k = 0; k < 8; ++k) {
                    n[k] = img.on(x + kDx[k], y + kDy[k]) ? 1 : 0;
                    count += n[k];
                }
                // With fewer than two neighbours the pixel is a line end or a lone dot, and
                // removing it would eat the line away; with more than six it lies inside the ink.
                if (count < 2 || count > 6) continue;
                // Counts the changes from empty to ink on the way round. Exactly one means the
                // neighbours form a single run, so they stay connected without this pixel. A pixel
                // in a vertical line has just N and S, which makes two changes, and is kept.
                int transitions = 0;
                for (int k = 0; k < 8; ++k)
                    if (!n[k] && n[(k + 1) % 8]) ++transitions;
                if (transitions != 1) continue;
                // n[0]=N, n[2]=E, n[4]=S, n[6]=W
                if (pass == 0) {
                    // The first pass takes pixels open to the east or south, or to both north and
                    // west; the second takes the opposite sides. Peeling both sides in one pass
                    // could wipe out a line two pixels thick.
                    if (n[0] && n[2] && n[4]) continue;
                    if (n[2] && n[4] && n[6]) continue;
                } else {
                    if (n[0] && n[2] && n[6]) continue;
                    if (n[0] && n[4] && n[6]) continue;
                }
                remove.push_back(p);
            }
            for (int p : remove) img.v[static_cast<std::size_t>(p)] = 0;
            if (!remove.empty()) changed = true;
        }
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](int p) { return !img.v[static_cast<std::size_t>(p)]; }),
                     active.end());
    }
    return img;
}

// Chamfer distance to the nearest background, with 3 for a straight step and 4 for a diagonal one,
// divided by 3 at the end to give pixels. A rim pixel gets 1, and across a long stripe five pixels
// wide the values are 1, 2, 3, 2, 1. Everything outside the image counts as background, so ink at
// the border is rim too.
std::vector<float> DistanceTransform(const Image& ink) {
    const int w = ink.w, h = ink.h;
    // Stays far enough below the integer limit that adding 3 or 4 cannot overflow.
    const int big = std::numeric_limits<int>::max() / 4;
    std::vector<int> d(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) d[static_cast<std::size_t>(i)] = ink.v[static_cast<std::size_t>(i)] ? big : 0;
    auto get = [&](int x, int y) { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : d[static_cast<std::size_t>(y) * w + x]; };
    // This sweep carries distances from the left and from lower y, using values already settled in
    // the same sweep. The reverse sweep below brings in the other directions, and a pixel has its
    // final value after both.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& v = d[static_cast<std::size_t>(y) * w + x];
            if (!v) continue;
            v = std::min({v, get(x - 1, y) + 3, get(x, y - 1) + 3, get(x - 1, y - 1) + 4, get(x + 1, y - 1) + 4});
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& v = d[static_cast<std::size_t>(y) * w + x];
            if (!v) continue;
            v = std::min({v, get(x + 1, y) + 3, get(x, y + 1) + 3, get(x + 1, y + 1) + 4, get(x - 1, y + 1) + 4});
        }
    std::vector<float> out(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) out[i] = static_cast<float>(d[i]) / 3.0f;
    return out;
}

// Floods each background region and turns it into ink if it does not touch the image border and
// has fewer than maxArea pixels; a region of exactly maxArea stays open. The flood uses
// 4-neighbours, so background does not leak through a diagonal line of ink.
void FillSmallHoles(Image& ink, int maxArea) {
    const int w = ink.w, h = ink.h;
    std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
    std::vector<int> stack, members;
    for (int start = 0; start < w * h; ++start) {
        if (ink.v[static_cast<std::size_t>(start)] || label[static_cast<std::size_t>(start)] >= 0) continue;
        members.clear();
        stack.assign(1, start);
        label[static_cast<std::size_t>(start)] = start;
        bool border = false;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            members.push_back(p);
            const int x = p % w, y = p / w;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) border = true;
            for (int k = 0; k < 8; k += 2) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const int q = ny * w + nx;
                if (ink.v[static_cast<std::size_t>(q)] || label[static_cast<std::size_t>(q)] >= 0) continue;
                // Marked when pushed, not when popped, so that a pixel reached from two sides is
                // stacked once.
                label[static_cast<std::size_t>(q)] = start;
                stack.push_back(q);
            }
        }
        if (!border && static_cast<int>(members.size()) < maxArea)
            for (int p : members) ink.v[static_cast<std::size_t>(p)] = 1;
    }
}

// Numbers the connected pieces of ink from 0 in scan order and returns how many there are;
// background keeps -1. Diagonal contact joins pieces here, unlike in the background flood of
// FillSmallHoles.
int LabelComponents(const Image& ink, std::vector<int>& label) {
    const int w = ink.w, h = ink.h;
    label.assign(static_cast<std::size_t>(w) * h, -1);
    int count = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!ink.v[static_cast<std::size_t>(start)] || label[static_cast<std::size_t>(start)] >= 0) continue;
        stack.assign(1, start);
        label[static_cast<std::size_t>(start)] = count;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            for (int k = 0; k < 8; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                if (!ink.on(nx, ny)) continue;
                const int q = ny * w + nx;
                if (label[static_cast<std::size_t>(q)] >= 0) continue;
                label[static_cast<std::size_t>(q)] = count;
                stack.push_back(q);
            }
        }
        ++count;
    }
    return count;
}

// Works in stages that depend on each other: nodes from pixels that do not have two neighbours,
// edges along the runs between them, closed rings from what is left, then merging, pruning,
// pairing of edge ends, and walking the pairs into strokes. The input should be thinned already.
// An empty dist switches the lengthening of free ends off.
std::vector<Polyline> TraceSkeleton(const Image& skel, const std::vector<float>& dist, const TraceParams& params) {
    const int w = skel.w, h = skel.h;
    auto index = [w](int x, int y) { return y * w + x; };
    // The division is an integer one, giving the row: with w = 10, pixel 23 has its centre at
    // (3.5, 2.5).
    auto centre = [w](int p) { return Pt{p % w + 0.5, p / w + 0.5}; };

    // Neighbours under mixed adjacency: a diagonal neighbour counts only when
    // no 4-neighbour links the two pixels already, so staircases have no
    // spurious triangles and a plain run has exactly two neighbours per pixel.
    auto neighbours = [&](int p, int* out) {
        const int x = p % w, y = p / w;
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kDx[k], ny = y + kDy[k];
            if (!skel.on(nx, ny)) continue;
            if (k % 2 == 1 && (skel.on(x + kDx[k], y) || skel.on(x, y + kDy[k]))) continue;
            out[n++] = index(nx, ny);
        }
        return n;
    };

    std::vector<int> pixels;
    // scan from the top row down, left to right: loops start at their top-left
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            if (skel.on(x, y)) pixels.push_back(index(x, y));

    std::vector<int> degree(static_cast<std::size_t>(w) * h, 0);
    int nb[8];
    for (int p : pixels) degree[static_cast<std::size_t>(p)] = neighbours(p, nb);

    std::vector<int> nodeOf(static_cast<std::size_t>(w) * h, -1);
    std::vector<Node> nodes;
    for (int p : pixels) {
        // Pixels with two neighbours are the inside of a run and get no node. Touching pixels with
        // three or more neighbours are flooded into one junction, while an end pixel makes a node
        // by itself. A lone pixel also gets a node, but no edge and therefore no stroke.
        if (degree[static_cast<std::size_t>(p)] == 2 || nodeOf[static_cast<std::size_t>(p)] >= 0) continue;
        const int id = static_cast<int>(nodes.size());
        Node node;
        node.junction = degree[static_cast<std::size_t>(p)] >= 3;
        double sx = 0.0, sy = 0.0;
        int count = 0;
        std::vector<int> stack{p};
        nodeOf[static_cast<std::size_t>(p)] = id;
        while (!stack.empty()) {
            const int q = stack.back();
            stack.pop_back();
            const Pt c = centre(q);
            sx += c.x;
            sy += c.y;
            ++count;
            if (degree[static_cast<std::size_t>(q)] < 3) continue;
            const int n = neighbours(q, nb);
            for (int i = 0; i < n; ++i) {
                const int r = nb[i];
                if (degree[static_cast<std::size_t>(r)] >= 3 && nodeOf[static_cast<std::size_t>(r)] < 0) {
                    nodeOf[static_cast<std::size_t>(r)] = id;
                    stack.push_back(r);
                }
            }
        }
        node.pos = Pt{sx / count, sy / count};
        nodes.push_back(node);
    }

    std::vector<Edge> edges;
    std::vector<bool> used(static_cast<std::size_t>(w) * h, false);
    for (int p : pixels) {
        const int np = nodeOf[static_cast<std::size_t>(p)];
        if (np < 0) continue;
        const int n = neighbours(p, nb);
        for (int i = 0; i < n; ++i) {
            const int q = nb[i];
            const int nq = nodeOf[static_cast<std::size_t>(q)];
            // A link inside one junction cluster is no edge.
            if (nq == np) continue;
            if (nq >= 0) {
                // Two nodes that touch directly see each other from both sides; the comparison
                // records the link once.
                if (p < q) {
                    Edge e;
                    e.a = np;
                    e.b = nq;
                    e.pts = {centre(p), centre(q)};
                    edges.push_back(std::move(e));
                }
                continue;
            }
            // The run was already walked, from its other end or from this one.
            if (used[static_cast<std::size_t>(q)]) continue;
            Edge e;
            e.a = np;
            e.pts = {centre(p), centre(q)};
            used[static_cast<std::size_t>(q)] = true;
            int prev = p, cur = q;
            for (;;) {
                int cn[8];
                const int m = neighbours(cur, cn);
                int next = -1;
                // A run pixel has two neighbours, so the one that is not prev is the way on.
                for (int j = 0; j < m; ++j)
                    if (cn[j] != prev) {
                        next = cn[j];
                        break;
                    }
                if (next < 0) break;  // cannot happen for a degree-2 pixel
                e.pts.push_back(centre(next));
                if (nodeOf[static_cast<std::size_t>(next)] >= 0) {
                    e.b = nodeOf[static_cast<std::size_t>(next)];
                    break;
                }
                if (used[static_cast<std::size_t>(next)]) break;
                used[static_cast<std::size_t>(next)] = true;
                prev = cur;
                cur = next;
            }
            // A walk that reached no second node cannot be attached to the graph and is dropped.
            if (e.b < 0) continue;
            edges.push_back(std::move(e));
        }
    }
    // Run pixels still unused were not reached from a node, so they belong to closed rings. This
    // must come after the edges have been walked, or ordinary runs would be taken for rings.
    for (int p : pixels) {
        if (degree[static_cast<std::size_t>(p)] != 2 || used[static_cast<std::size_t>(p)]) continue;
        Edge e;
        e.loop = true;
        e.pts.push_back(centre(p));
        used[static_cast<std::size_t>(p)] = true;
        int cn[8];
        neighbours(p, cn);
        int prev = p, cur = cn[0];
        while (cur != p) {
            e.pts.push_back(centre(cur));
            used[static_cast<std::size_t>(cur)] = true;
            int m[8];
            const int k = neighbours(cur, m);
            int next = -1;
            // The start pixel p is marked used already and has to be let in by name, or the ring
            // could not close. The test against prev keeps the second pixel from turning straight
            // back to it.
            for (int j = 0; j < k; ++j)
                if (m[j] != prev && (!used[static_cast<std::size_t>(m[j])] || m[j] == p)) {
                    next = m[j];
                    break;
                }
            if (next < 0) break;
            prev = cur;
            cur = next;
        }
        // The first point is repeated at the end, the form Smooth expects of a closed line.
        e.pts.push_back(e.pts.front());
        edges.push_back(std::move(e));
    }

    // Counts live edge ends, so an edge that returns to the same node counts twice. It is worked
    // out afresh on each call because pruning changes the result.
    auto degreeOf = [&](int node) {
        int d = 0;
        for (const Edge& e : edges) {
            if (!e.alive || e.loop) continue;
            if (e.a == node) ++d;
            if (e.b == node) ++d;
        }
        return d;
    };
    auto edgeLength = [&](const Edge& e) {
        // measured between the node positions the edge will finally start and end at
        Polyline line = e.pts;
        if (!e.loop) {
            line.front() = nodes[static_cast<std::size_t>(e.a)].pos;
            line.back() = nodes[static_cast<std::size_t>(e.b)].pos;
        }
        return Length(line);
    };

    // Collapse short links between junctions: a thick crossing thins into
    // several close junctions joined by stubs.
    for (;;) {
        // Takes the shortest link each round and then searches again, since a merge moves a node
        // and so changes the lengths of the edges around it. A mergePx of 0 turns this off.
        int best = -1;
        double bestLen = params.mergePx;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const Edge& e = edges[i];
            if (!e.alive || e.loop) continue;
            const bool bothJunctions = nodes[static_cast<std::size_t>(e.a)].junction && nodes[static_cast<std::size_t>(e.b)].junction;
            if (!bothJunctions) continue;
            const double len = edgeLength(e);
            // An edge back to its own junction is judged by half its length. With mergePx = 4, a
            // link must be under 4 and such a loop under 8; a loop of 6 counts as 3 and goes
            // before a link of 3.5.
            if (e.a == e.b ? len < 2.0 * params.mergePx && len < bestLen * 2.0 : len < bestLen) {
                best = static_cast<int>(i);
                bestLen = e.a == e.b ? len / 2.0 : len;
            }
        }
        if (best < 0) break;
        Edge& e = edges[static_cast<std::size_t>(best)];
        e.alive = false;
        // A short loop is just dropped, as there is no second node to merge.
        if (e.a == e.b) continue;
        Node& keep = nodes[static_cast<std::size_t>(e.a)];
        Node& gone = nodes[static_cast<std::size_t>(e.b)];
        keep.pos = Pt{(keep.pos.x + gone.pos.x) / 2.0, (keep.pos.y + gone.pos.y) / 2.0};
        gone.alive = false;
        const int from = e.b, to = e.a;
        // The edges of the vanished node move to the kept one. A second link between the same two
        // junctions thereby becomes a loop and falls under the loop rule in the next round.
        for (Edge& other : edges) {
            if (!other.alive || other.loop) continue;
            if (other.a == from) other.a = to;
            if (other.b == from) other.b = to;
        }
    }

    // Prune spurs, shortest first; a junction left with two branches then
    // simply passes its branches through.
    for (;;) {
        // A spur has one free end and a junction of at least three ends at the other, so a short
        // stroke standing alone is kept. One goes per round: if three short branches meet, the
        // shortest is removed, the junction drops to two ends, and the other two no longer
        // qualify.
        int best = -1;
        double bestLen = params.spurPx;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const Edge& e = edges[i];
            if (!e.alive || e.loop || e.a == e.b) continue;
            const int da = degreeOf(e.a), db = degreeOf(e.b);
            if (!((da == 1 && db >= 3) || (db == 1 && da >= 3))) continue;
            const double len = edgeLength(e);
            if (len < bestLen) {
                best = static_cast<int>(i);
                bestLen = len;
            }
        }
        if (best < 0) break;
        edges[static_cast<std::size_t>(best)].alive = false;
    }

    // Edge ends at each node; pair them into pass-throughs.
    struct End {
        int edge;
        int side;  // 0: the edge's start (node a), 1: its end (node b)
    };
    // An edge that starts and ends at the same node is listed there twice, once for each side.
    std::vector<std::vector<End>> ends(nodes.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (!e.alive || e.loop) continue;
        ends[static_cast<std::size_t>(e.a)].push_back(End{static_cast<int>(i), 0});
        ends[static_cast<std::size_t>(e.b)].push_back(End{static_cast<int>(i), 1});
    }
    // partner[edge * 2 + side] = edge' * 2 + side', or -1
    std::vector<int> partner(edges.size() * 2, -1);
    // The angle is the allowed bend away from straight on. The score below is 1 for opposite
    // directions and 0 for a right angle, so a limit of 30 degrees accepts scores from about 0.87.
    const double cosLimit = std::cos(params.joinAngleDeg * 3.14159265358979323846 / 180.0);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const std::vector<End>& list = ends[n];
        // Two ends are joined whatever their angle, so a sharp corner stays within one stroke.
        if (list.size() == 2) {
            partner[static_cast<std::size_t>(list[0].edge * 2 + list[0].side)] = list[1].edge * 2 + list[1].side;
            partner[static_cast<std::size_t>(list[1].edge * 2 + list[1].side)] = list[0].edge * 2 + list[0].side;
            continue;
        }
        if (list.size() < 3) continue;
        const Pt c = nodes[n].pos;
        std::vector<Pt> dir;
        for (const End& end : list) {
            // The direction is taken from the node to a point directionPx along the edge, because
            // the first pixel step alone knows just eight directions. Edges that end here are
            // reversed first, so that they too lead away from the node.
            Polyline line = edges[static_cast<std::size_t>(end.edge)].pts;
            if (end.side == 1) std::reverse(line.begin(), line.end());
            line.front() = c;
            const Pt far = PointAt(line, params.directionPx);
            const double dx = far.x - c.x, dy = far.y - c.y, len = std::hypot(dx, dy);
            dir.push_back(len > 0.0 ? Pt{dx / len, dy / len} : Pt{0.0, 0.0});
        }
        struct Candidate {
            double straightness;
            std::size_t i, j;
        };
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                // running on straight: the two directions are opposite
                const double s = -(dir[i].x * dir[j].x + dir[i].y * dir[j].y);
                if (s >= cosLimit) candidates.push_back(Candidate{s, i, j});
            }
        // The straightest pair is joined first, and an end already taken is passed over. Where a
        // stem meets a bar at a right angle, the bar's halves score 1 and are joined; with a limit
        // below 90 degrees the stem has no partner and its stroke ends there. The stable sort
        // leaves equal scores in list order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& l, const Candidate& r) { return l.straightness > r.straightness; });
        std::vector<bool> taken(list.size(), false);
        for (const Candidate& cand : candidates) {
            if (taken[cand.i] || taken[cand.j]) continue;
            taken[cand.i] = taken[cand.j] = true;
            const int ki = list[cand.i].edge * 2 + list[cand.i].side;
            const int kj = list[cand.j].edge * 2 + list[cand.j].side;
            partner[static_cast<std::size_t>(ki)] = kj;
            partner[static_cast<std::size_t>(kj)] = ki;
        }
    }

    std::vector<bool> done(edges.size(), false);
    struct Stroke {
        Polyline line;
        bool closed = false;
        bool freeStart = false;  // starts at an end point of the skeleton
        bool freeEnd = false;
    };
    std::vector<Stroke> strokes;
    auto isFree = [&](int node) { return ends[static_cast<std::size_t>(node)].size() == 1; };
    // Follows partners from one edge end until there is none, adding each edge in the direction of
    // travel. The key is edge * 2 + side: entering edge 3 at side 0 leaves by key 7, and if its
    // partner is 10, the walk enters edge 5 at side 0.
    auto walk = [&](int startEdge, int startSide) {
        Stroke stroke;
        const Edge& first = edges[static_cast<std::size_t>(startEdge)];
        stroke.freeStart = isFree(startSide == 0 ? first.a : first.b);
        int edge = startEdge, side = startSide;
        for (;;) {
            done[static_cast<std::size_t>(edge)] = true;
            const Edge& e = edges[static_cast<std::size_t>(edge)];
            Polyline part = e.pts;
            part.front() = nodes[static_cast<std::size_t>(e.a)].pos;
            part.back() = nodes[static_cast<std::size_t>(e.b)].pos;
            if (side == 1) std::reverse(part.begin(), part.end());
            // Each later part begins at the node where the last one ended, so its first point
            // would be a duplicate.
            if (!stroke.line.empty()) part.erase(part.begin());
            stroke.line.insert(stroke.line.end(), part.begin(), part.end());
            const int exitKey = edge * 2 + (1 - side);
            const int next = partner[static_cast<std::size_t>(exitKey)];
            if (next < 0) {
                stroke.freeEnd = isFree(side == 0 ? e.b : e.a);
                break;
            }
            // Back at the end it started from, the line finishes on the same node position, so
            // first and last point are equal, as closed lines need.
            if (next == startEdge * 2 + startSide) {
                stroke.closed = true;
                break;
            }
            if (done[static_cast<std::size_t>(next / 2)]) break;
            edge = next / 2;
            side = next % 2;
        }
        strokes.push_back(std::move(stroke));
    };
    // Open strokes come first, begun at an end without a partner. Starting in the middle would cut
    // such a stroke in two.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (!e.alive || e.loop || done[i]) continue;
        for (int side = 0; side < 2; ++side) {
            if (done[i]) break;
            if (partner[i * 2 + static_cast<std::size_t>(side)] >= 0) continue;
            walk(static_cast<int>(i), side);
        }
    }
    // Edges left over have a partner at both ends and form closed circuits, so the walk may begin
    // at either side.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (!e.alive || e.loop || done[i]) continue;
        walk(static_cast<int>(i), 0);
    }
    for (Edge& e : edges) {
        if (!e.alive || !e.loop) continue;
        Stroke stroke;
        stroke.line = e.pts;
        stroke.closed = true;
        strokes.push_back(std::move(stroke));
    }

    std::vector<Polyline> out;
    for (const Stroke& stroke : strokes) {
        // Smoothing comes before the ends are lengthened, so the new tips are not averaged, and
        // simplifying comes last, while the direction at the tip can still be read from closely
        // spaced points.
        Polyline line = Smooth(stroke.line, stroke.closed);
        // Thinning eats half the stroke width off a free end; run the end on
        // along its own direction by the ink's half width there.
        if (params.extendEnds && !dist.empty() && line.size() >= 2) {
            for (int endSide = 0; endSide < 2; ++endSide) {
                // An end at a junction is already inside the ink and stays on its node.
                if (!(endSide == 0 ? stroke.freeStart : stroke.freeEnd)) continue;
                Polyline probe = line;
                if (endSide == 1) std::reverse(probe.begin(), probe.end());
                const Pt tip = probe.front();
                const int tx = static_cast<int>(std::floor(tip.x)), ty = static_cast<int>(std::floor(tip.y));
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                const double half = dist[static_cast<std::size_t>(index(tx, ty))];
                // Half a pixel comes off because the distance is 1 for a rim pixel whose outer
                // side is just 0.5 from its centre. In the middle of a stroke five pixels wide,
                // half is 3 and the end grows by 2.5, provided the line is at least 9 long; its
                // direction is then taken over the last 6.
                const double ext = half - 0.5;
                const double len = Length(probe);
                if (ext <= 0.0 || len < 3.0 * half) continue;
                const Pt back = PointAt(probe, std::min(2.0 * half, len));
                const double dx = tip.x - back.x, dy = tip.y - back.y, dl = std::hypot(dx, dy);
                if (dl <= 0.0) continue;
                const Pt newTip{tip.x + dx / dl * ext, tip.y + dy / dl * ext};
                if (endSide == 0) line.insert(line.begin(), newTip);
                else line.push_back(newTip);
            }
        }
        out.push_back(Simplify(line, params.simplifyPx));
    }
    return out;
}

// Fills a region with contour lines, one set per depth. With firstPx = 1, stepPx = 2 and a
// greatest depth of 5, the levels are 1 and 3, as a level equal to the greatest depth is not
// drawn. stepPx must be positive, because nothing else moves the level on. The lines come out
// ordered from the rim inwards.
std::vector<Polyline> RingFill(const Image& region, double firstPx, double stepPx, double simplifyPx) {
    const std::vector<float> dist = DistanceTransform(region);
    float maxDist = 0.0f;
    for (float d : dist) maxDist = std::max(maxDist, d);
    std::vector<Polyline> out;
    TraceParams params;
    // The length tests are strict, so 0 disables pruning and merging, and the rings keep their
    // short parts.
    params.spurPx = 0.0;
    params.mergePx = 0.0;
    params.extendEnds = false;
    params.simplifyPx = simplifyPx;
    for (double level = firstPx; level < maxDist; level += stepPx) {
        Image ring(region.w, region.h);
        int count = 0;
        for (int y = 0; y < region.h; ++y)
            for (int x = 0; x < region.w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * region.w + x;
                if (dist[i] < level) continue;
                bool edge = false;
                // A pixel deep enough is on the rim if a 4-neighbour is shallower or lies outside
                // the image.
                for (int k = 0; k < 8 && !edge; k += 2) {
                    const int nx = x + kDx[k], ny = y + kDy[k];
                    if (nx < 0 || ny < 0 || nx >= region.w || ny >= region.h ||
                        dist[static_cast<std::size_t>(ny) * region.w + nx] < level)
                        edge = true;
                }
                if (edge) {
                    ring.at(x, y) = 1;
                    ++count;
                }
            }
        // Ends the whole fill, not just this level.
        if (count < 3) break;
        for (Polyline& line : TraceSkeleton(Thin(ring), {}, params)) out.push_back(std::move(line));
    }
    return out;
}

}  // namespace kanjifont
