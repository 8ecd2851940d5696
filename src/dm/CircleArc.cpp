/*
 * Turns three points into a circle or arc made of straight segments. ApproximateCircleArc()
 * derives centre and radius from the equation CircleThroughPoints() finds, then steps around by a
 * fixed angle; for an arc, ArcTurn() gives the direction and DirectionAngle() the start and end
 * angles. No state is kept between calls.
 */
#include "dm/CircleArc.h"

#include <cmath>

namespace kelvorin::dm {

double DirectionAngle(double y, double x) {
    // atan2 heeds the sign of a zero: atan2(0.0, -0.0) is pi, where this gives 0.0.
    if (x == 0.0) {
        if (y == 0.0) return 0.0;
        return y > 0.0 ? platform::kHalfPi : -platform::kHalfPi;
    }
    return std::atan2(y, x);
}

bool CircleThroughPoints(const double xs[3], const double ys[3], double c[3]) {
    // Subtracting the circle equations of neighbouring points removes c2 and leaves c0*a + c1*cc =
    // -h and c0*b + c1*d = -g. The points (1,0), (0,1), (-1,0) give g = h = 0, det = -2 and c =
    // {0, 0, -1}, the unit circle.
    const double a = xs[0] - xs[1];
    const double b = xs[1] - xs[2];
    const double cc = ys[0] - ys[1];
    const double d = ys[1] - ys[2];
    const double g = (xs[1] + xs[2]) * b + (ys[1] + ys[2]) * d;
    const double h = (xs[0] + xs[1]) * a + (ys[0] + ys[1]) * cc;
    const double det = cc * b - d * a;
    // An exact comparison; NaN coordinates pass it and fail the caller's discriminant test.
    if (det == 0.0) return false;
    c[0] = (h * d - g * cc) / det;
    c[1] = (a * g - h * b) / det;
    c[2] = -c[0] * xs[0] - c[1] * ys[0] - xs[0] * xs[0] - ys[0] * ys[0];
    return true;
}

int ArcTurn(double ax, double ay, double bx, double by) {
    const double phiA = DirectionAngle(ay, ax);
    const double phiB = DirectionAngle(by, bx);
    double delta = phiB - phiA;
    // For (1,0), (0,1), (-1,0) the chords point at 180 and 135 degrees; the difference of -45
    // becomes 315, more than 180, so the result is -1.
    if (delta < 0.0) delta += platform::kPi + platform::kPi;
    return delta > platform::kPi ? -1 : 1;
}

ArcResult ApproximateCircleArc(ArcMode mode, const double xs[3], const double ys[3], double outX[kArcMaxPoints],
                               double outY[kArcMaxPoints], int* count) {
    double c[3];
    if (!CircleThroughPoints(xs, ys, c)) return ArcResult::kNoCircle;
    const double cx = -0.5 * c[0];
    const double cy = -0.5 * c[1];
    const double disc = c[1] * c[1] + c[0] * c[0] - 4.0 * c[2];
    // Written so that a NaN discriminant fails as well.
    if (!(disc > 0.0)) return ArcResult::kNoCircle;
    // The discriminant is four times the squared radius.
    const double r = std::sqrt(disc) * 0.5;
    const int n = r > kArcRadiusThreshold ? 32 : 16;
    const double step = (platform::kPi + platform::kPi) / n;

    if (mode == ArcMode::FullCircle) {
        for (int i = 0; i < n; ++i) {
            outX[i] = cx + r * std::cos(i * step);
            outY[i] = cy + r * std::sin(i * step);
        }
        // Copied, not computed, so that the ring closes on identical values.
        outX[n] = outX[0];
        outY[n] = outY[0];
        *count = n + 1;
        return ArcResult::kApproximated;
    }

    const int turn = ArcTurn(xs[2] - xs[0], ys[2] - ys[0], xs[1] - xs[0], ys[1] - ys[0]);
    const double signedStep = turn == 1 ? -step : step;
    const double startAngle = DirectionAngle(ys[0] - cy, xs[0] - cx);
    const double endAngle = DirectionAngle(ys[2] - cy, xs[2] - cx);
    outX[0] = xs[0];
    outY[0] = ys[0];
    int stop = 0;
    for (int i = 1; i < n; ++i) {
        double angle = startAngle + i * signedStep;
        // One correction is enough, as the start lies within +-pi and the steps add less than a
        // full turn.
        if (angle > platform::kPi) {
            angle -= platform::kPi + platform::kPi;
        } else if (angle < -platform::kPi) {
            angle += platform::kPi + platform::kPi;
        }
        // With 22.5-degree steps from 0 to 100 degrees, 90 is the first angle within a step: stop
        // is 4, the given end point replaces the one at 90, and five points result.
        if (std::fabs(endAngle - angle) < step) {
            stop = i;
            break;
        }
        outX[i] = cx + r * std::cos(angle);
        outY[i] = cy + r * std::sin(angle);
    }
    if (stop >= 3) {
        outX[stop] = xs[2];
        outY[stop] = ys[2];
        *count = stop + 1;
        return ArcResult::kApproximated;
    }
    // Stopped within the first two steps, or never came within one step of
    // the end angle (an end that lies inside the first step on the far side of
    // the +-180 degree wrap, or an end angle equal to the start angle): the
    // three given points stand for the arc.
    for (int i = 0; i < 3; ++i) {
        outX[i] = xs[i];
        outY[i] = ys[i];
    }
    *count = 3;
    return ArcResult::kApproximated;
}

}  // namespace kelvorin::dm
