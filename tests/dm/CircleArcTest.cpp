#include "dm/CircleArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelvorin::dm {
namespace {

struct Polyline {
    ArcResult result = ArcResult::kApproximated;
    std::vector<double> x;
    std::vector<double> y;
};

Polyline Approximate(ArcMode mode, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double xs[3] = {x1, x2, x3};
    const double ys[3] = {y1, y2, y3};
    double ox[kArcMaxPoints];
    double oy[kArcMaxPoints];
    int n = -7;
    Polyline p;
    p.result = ApproximateCircleArc(mode, xs, ys, ox, oy, &n);
    if (p.result == ArcResult::kApproximated) {
        p.x.assign(ox, ox + n);
        p.y.assign(oy, oy + n);
    } else {
        EXPECT_EQ(n, -7) << "a failed approximation reports no count";
    }
    return p;
}

// A point on the radius-5 circle about the origin at `degrees`.
double Cx(double degrees) { return 5.0 * std::cos(degrees * platform::kPi / 180.0); }
double Cy(double degrees) { return 5.0 * std::sin(degrees * platform::kPi / 180.0); }

constexpr double kTol = 5e-4;  // the three decimals of the output

TEST(DirectionAngleTest, FixedAnswersOnTheAxes) {
    EXPECT_EQ(DirectionAngle(0.0, 0.0), 0.0);
    EXPECT_EQ(DirectionAngle(1.0, 0.0), 1.570796326794895);
    EXPECT_EQ(DirectionAngle(-2.0, 0.0), -1.570796326794895);
    // Off the y axis it is the library's atan2, whose pi is the full double.
    EXPECT_EQ(DirectionAngle(0.0, -1.0), std::atan2(0.0, -1.0));
    EXPECT_NE(DirectionAngle(0.0, -1.0), platform::kPi);
    EXPECT_EQ(DirectionAngle(-3.0, 4.0), std::atan2(-3.0, 4.0));
}

TEST(CircleThroughPointsTest, CoefficientsAndCollinearPoints) {
    const double xs[3] = {0.0, 10.0, 20.0};
    const double ys[3] = {0.0, 10.0, 0.0};
    double c[3];
    ASSERT_TRUE(CircleThroughPoints(xs, ys, c));
    // (x - 10)^2 + y^2 = 100  ->  x^2 + y^2 - 20x = 0
    EXPECT_DOUBLE_EQ(c[0], -20.0);
    EXPECT_DOUBLE_EQ(c[1], 0.0);
    EXPECT_DOUBLE_EQ(c[2], 0.0);

    const double lineX[3] = {0.0, 1.0, 2.0};
    const double lineY[3] = {0.0, 1.0, 2.0};
    EXPECT_FALSE(CircleThroughPoints(lineX, lineY, c));
    const double sameX[3] = {0.0, 0.0, 5.0};
    const double sameY[3] = {0.0, 0.0, 5.0};
    EXPECT_FALSE(CircleThroughPoints(sameX, sameY, c));
}

TEST(ArcTurnTest, SenseOfTheSecondPoint) {
    // Chord (0,0)->(20,0), second point above: clockwise.
    EXPECT_EQ(ArcTurn(20.0, 0.0, 10.0, 10.0), 1);
    // Second point below: counter-clockwise.
    EXPECT_EQ(ArcTurn(20.0, 0.0, 10.0, -10.0), -1);
    // A difference of exactly pi gives +1.
    EXPECT_EQ(ArcTurn(1.0, 0.0, -1.0, 0.0 * -1.0), 1);
    // Chords along the y axis differ by exactly the stored pi (twice the
    // stored pi/2): +1 either way round.
    EXPECT_EQ(ArcTurn(0.0, -1.0, 0.0, 1.0), 1);
    EXPECT_EQ(ArcTurn(0.0, 1.0, 0.0, -1.0), 1);
    // The arc tangent's pi lies above the stored one: a difference of it is
    // more than pi and gives -1.
    EXPECT_EQ(ArcTurn(1.0, 0.0, -1.0, 0.0), -1);
}

TEST(ApproximateCircleArcTest, FullCircleOfRadiusTenHasSixteenSegments) {
    Polyline p = Approximate(ArcMode::FullCircle, 0, 0, 10, 10, 20, 0);
    ASSERT_EQ(p.result, ArcResult::kApproximated);
    ASSERT_EQ(p.x.size(), 17u);
    EXPECT_NEAR(p.x[0], 20.0, kTol);
    EXPECT_NEAR(p.y[0], 0.0, kTol);
    EXPECT_NEAR(p.x[4], 10.0, kTol);
    EXPECT_NEAR(p.y[4], 10.0, kTol);
    EXPECT_EQ(p.x[16], p.x[0]);
    EXPECT_EQ(p.y[16], p.y[0]);
}

TEST(ApproximateCircleArcTest, FullCircleAboveRadiusTenHasThirtyTwoSegments) {
    Polyline p = Approximate(ArcMode::FullCircle, 0, 0, 0, 21, 21, 21);
    ASSERT_EQ(p.result, ArcResult::kApproximated);
    ASSERT_EQ(p.x.size(), 33u);
    EXPECT_NEAR(p.x[0], 25.349, kTol);
    EXPECT_NEAR(p.y[0], 10.5, kTol);
    // Counter-clockwise: the quarter point lies above the centre.
    EXPECT_NEAR(p.x[8], 10.5, kTol);
    EXPECT_NEAR(p.y[8], 25.349, kTol);
}

TEST(ApproximateCircleArcTest, NinePointArcBothWays) {
    const double ex[9] = {0, 0.761, 2.929, 6.173, 10, 13.827, 17.071, 19.239, 20};
    const double ey[9] = {0, 3.827, 7.071, 9.239, 10, 9.239, 7.071, 3.827, 0};
    Polyline cw = Approximate(ArcMode::Arc, 0, 0, 10, 10, 20, 0);
    ASSERT_EQ(cw.result, ArcResult::kApproximated);
    ASSERT_EQ(cw.x.size(), 9u);
    Polyline ccw = Approximate(ArcMode::Arc, 20, 0, 10, 10, 0, 0);
    ASSERT_EQ(ccw.result, ArcResult::kApproximated);
    ASSERT_EQ(ccw.x.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(cw.x[i], ex[i], kTol) << i;
        EXPECT_NEAR(cw.y[i], ey[i], kTol) << i;
        EXPECT_NEAR(ccw.x[i], ex[8 - i], kTol) << i;
        EXPECT_NEAR(ccw.y[i], ey[8 - i], kTol) << i;
    }
    // The end points are the given points themselves.
    EXPECT_EQ(cw.x[0], 0.0);
    EXPECT_EQ(cw.x[8], 20.0);
    EXPECT_EQ(cw.y[8], 0.0);
}

TEST(ApproximateCircleArcTest, ShortArcsOnTheRadiusFiveCircle) {
    struct Case {
        double a1, a2, a3;
        std::vector<double> expectedDegrees;  // angles of the output points
    };
    const Case cases[] = {
        {0, 10, 20, {0, 10, 20}},          // stops at i = 1: the three given points
        {0, 30, 60, {0, 30, 60}},          // stops at i = 2: the three given points
        {0, 40, 80, {0, 22.5, 45, 80}},    // stops at i = 3
    };
    for (const Case& c : cases) {
        Polyline p = Approximate(ArcMode::Arc, Cx(c.a1), Cy(c.a1), Cx(c.a2), Cy(c.a2), Cx(c.a3), Cy(c.a3));
        ASSERT_EQ(p.result, ArcResult::kApproximated);
        ASSERT_EQ(p.x.size(), c.expectedDegrees.size()) << c.a3;
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            EXPECT_NEAR(p.x[i], Cx(c.expectedDegrees[i]), kTol) << c.a3 << " point " << i;
            EXPECT_NEAR(p.y[i], Cy(c.expectedDegrees[i]), kTol) << c.a3 << " point " << i;
        }
    }
}

TEST(ApproximateCircleArcTest, AlmostWholeCircleEndsAtTheGivenPoint) {
    Polyline p = Approximate(ArcMode::Arc, Cx(0), Cy(0), Cx(180), Cy(180), Cx(359), Cy(359));
    ASSERT_EQ(p.result, ArcResult::kApproximated);
    ASSERT_EQ(p.x.size(), 16u);
    EXPECT_EQ(p.x[15], Cx(359));
    EXPECT_EQ(p.y[15], Cy(359));
    EXPECT_NEAR(p.x[1], Cx(22.5), kTol);
    EXPECT_NEAR(p.y[1], Cy(22.5), kTol);
}

TEST(ApproximateCircleArcTest, ArcThatNeverStopsGivesTheThreePoints) {
    // An arc shorter than one step whose first step crosses the +-180 degree
    // wrap: the wrapped step angle lies on the far side of the circle, and no
    // later step comes within one step of the end angle.
    const double ends[2][3] = {{175, 176.5, 178}, {-175, -176.5, -178}};
    for (const auto& a : ends) {
        Polyline p = Approximate(ArcMode::Arc, Cx(a[0]), Cy(a[0]), Cx(a[1]), Cy(a[1]), Cx(a[2]), Cy(a[2]));
        ASSERT_EQ(p.result, ArcResult::kApproximated);
        ASSERT_EQ(p.x.size(), 3u) << a[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.x[i], Cx(a[i]));
            EXPECT_EQ(p.y[i], Cy(a[i]));
        }
    }
}

TEST(ApproximateCircleArcTest, NoCircleThroughCollinearOrCoincidentPoints) {
    for (ArcMode mode : {ArcMode::FullCircle, ArcMode::Arc}) {
        EXPECT_EQ(Approximate(mode, 0, 0, 1, 1, 2, 2).result, ArcResult::kNoCircle);
        EXPECT_EQ(Approximate(mode, 0, 0, 0, 0, 5, 5).result, ArcResult::kNoCircle);
        EXPECT_EQ(Approximate(mode, NAN, 0, 1, 1, 2, 0).result, ArcResult::kNoCircle);
    }
}

}  // namespace
}  // namespace kelvorin::dm
