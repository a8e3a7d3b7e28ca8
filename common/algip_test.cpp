#include "algip.hpp"

#include <gtest/gtest.h>

namespace horn {
namespace {

TEST(Algip, LagrangeThroughTablePoints) {
    const double xt[] = {0, 1, 2};
    const double yt[] = {0, 1, 4};
    struct Case {
        double x;
        int n;
        double want;
    } cases[] = {
        {3, 3, 9},                  // extrapolates the parabola
        {1.5, 3, 2.25}, {2, 3, 4},  // at a table point
        {0.5, 2, 0.5},              // the line through the first two points
        {7, 1, 0},                  // one point: its ordinate, wherever x is
        {7, 0, 0},                  // no points: 0
        {7, -2, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ALGIP(c.x, xt, yt, c.n), c.want) << c.x << " n=" << c.n;
    const double one[] = {5};
    const double oneY[] = {-3};
    EXPECT_EQ(ALGIP(100, one, oneY, 1), -3);
}

TEST(Algip, AbscissaeInAnyOrder) {
    const double xt[] = {2, 0, 1};
    const double yt[] = {4, 0, 1};
    EXPECT_DOUBLE_EQ(ALGIP(3, xt, yt, 3), 9);
}

}  // namespace
}  // namespace horn
