// Circles and arcs given by three points, approximated by polylines, and the
// two-argument arc tangent used for direction marks. Pure computations.
#pragma once

#include "platform/Angles.h"

namespace kelvorin::dm {

// More than this radius: 32 segments, otherwise 16.
inline constexpr double kArcRadiusThreshold = 10.0;
// 32 segments of a full circle plus its closing point.
inline constexpr int kArcMaxPoints = 33;

// atan2(y, x), but 0.0 for (0, 0) and +-platform::kHalfPi (sign of y) on the y axis.
double DirectionAngle(double y, double x);

// Coefficients c[0..2] of the circle x^2 + y^2 + c0*x + c1*y + c2 = 0 through
// the three points. False (c untouched) when the points lie on one straight
// line or two of them coincide.
bool CircleThroughPoints(const double xs[3], const double ys[3], double c[3]);

// The sense in which an arc from the first to the third point through the
// second is stepped: a is the chord first->third, b the chord first->second.
// -1: counter-clockwise (increasing angle), +1: clockwise.
int ArcTurn(double ax, double ay, double bx, double by);

enum class ArcMode { FullCircle = 1, Arc = 2 };

// Results of ApproximateCircleArc.
enum class ArcResult : int {
    kApproximated = 0,  // the points are in outX/outY, their number in *count
    kNoCircle = -1,     // no circle passes through the three points: nothing written
};

// Approximates the circle through the three points (FullCircle: 17 or 33
// points from the +x side, counter-clockwise, closed) or the arc from the
// first over the second to the third point (Arc: 3 to 32 points, the given end
// points included), into outX/outY (room for kArcMaxPoints each).
[[nodiscard]] ArcResult ApproximateCircleArc(ArcMode mode, const double xs[3], const double ys[3], double outX[kArcMaxPoints],
                         double outY[kArcMaxPoints], int* count);

}  // namespace kelvorin::dm
