#include <cmath>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/CLLocation+KZLibraries.h"

using namespace KZLibraries;

namespace {

void expectNear(CLLocationCoordinate2D actual, CLLocationCoordinate2D expected, double tolerance) {
    EXPECT_NEAR(actual.latitude, expected.latitude, tolerance);
    EXPECT_NEAR(actual.longitude, expected.longitude, tolerance);
}

// Reference pairs for the point (39.915, 116.404) near Tiananmen, as published with the widely used
// coordtransform library (its README's worked example), which uses the same Krasovsky ellipsoid.
const CLLocation kBeijing(39.915, 116.404);
constexpr CLLocationCoordinate2D kBeijingWGSToGCJ{39.91640428150164, 116.41024449916938};
constexpr CLLocationCoordinate2D kBeijingGCJToWGS{39.91359571849836, 116.39775550083061};
constexpr CLLocationCoordinate2D kBeijingGCJToBD{39.92133699351021, 116.41036949371029};
constexpr CLLocationCoordinate2D kBeijingBDToGCJ{39.90865673957631, 116.39762729119315};

TEST(CoordinateConversionTest, GCJ02MatchesThePublishedReference) {
    // The ellipsoid's constants enter every digit: a wrong one moves the result by far more.
    expectNear(WGS84ToGCJ02(kBeijing), kBeijingWGSToGCJ, 1e-9);
    expectNear(GCJ02ToWGS84(kBeijing), kBeijingGCJToWGS, 1e-9);
    // The offset in Beijing is about 140 m north and 530 m east.
    const CLLocationCoordinate2D shifted = WGS84ToGCJ02(CLLocation(39.908, 116.397));
    EXPECT_NEAR(shifted.latitude - 39.908, 0.0014, 0.0001);
    EXPECT_NEAR(shifted.longitude - 116.397, 0.0062, 0.0001);
}

TEST(CoordinateConversionTest, BD09StaysWithinTensOfMetresOfThePublishedReference) {
    // The perturbation terms here take π, where the reference takes 3000π/180; the two agree
    // to about 3e-4 degrees, while a wrong or swapped 0.006 / 0.0065 offset misses by 5e-4 or more.
    expectNear(GCJ02ToBD09(kBeijing), kBeijingGCJToBD, 3e-4);
    expectNear(BD09ToGCJ02(kBeijing), kBeijingBDToGCJ, 3e-4);
    const CLLocationCoordinate2D bd = GCJ02ToBD09(kBeijing);
    EXPECT_NEAR(bd.latitude - kBeijing.coordinate().latitude, 0.006, 0.0005);
    EXPECT_NEAR(bd.longitude - kBeijing.coordinate().longitude, 0.0065, 0.0005);
}

TEST(CoordinateConversionTest, ConversionsBackLandWhereTheyStarted) {
    for (const CLLocation& start : {kBeijing, CLLocation(31.2304, 121.4737), CLLocation(22.5431, 114.0579)}) {
        SCOPED_TRACE(start.coordinate().latitude);
        expectNear(BD09ToGCJ02(CLLocation(GCJ02ToBD09(start))), start.coordinate(), 1e-6);
        // One correction step, not an iteration: a few metres at most.
        expectNear(GCJ02ToWGS84(CLLocation(WGS84ToGCJ02(start))), start.coordinate(), 3e-5);
        expectNear(BD09ToWGS84(CLLocation(WGS84ToBD09(start))), start.coordinate(), 3e-5);
        // WGS-84 to BD-09 is the GCJ-02 shift followed by the BD-09 one.
        expectNear(WGS84ToBD09(start), GCJ02ToBD09(CLLocation(WGS84ToGCJ02(start))), 1e-12);
    }
}

TEST(CoordinateConversionTest, OutsideTheMainlandBoxOnlyTheBD09OffsetApplies) {
    const CLLocation europe(51.5, 10.0);
    EXPECT_EQ(WGS84ToGCJ02(europe), europe.coordinate());
    EXPECT_EQ(GCJ02ToWGS84(europe), europe.coordinate());
    const CLLocationCoordinate2D bd = WGS84ToBD09(europe);
    EXPECT_NEAR(bd.latitude - 51.5, 0.006, 0.0005);
    EXPECT_NEAR(bd.longitude - 10.0, 0.0065, 0.0005);
}

TEST(CoordinateConversionTest, TheMainlandBoxIncludesItsBounds) {
    struct Case { double latitude; double longitude; bool inside; };
    for (const Case& c : {Case{39.9, 116.4, true}, Case{0.8293, 100, true}, Case{55.8271, 100, true},
                          Case{30, 72.004, true}, Case{30, 137.8347, true}, Case{0.8292, 100, false},
                          Case{55.8272, 100, false}, Case{30, 72.0039, false}, Case{30, 137.8348, false},
                          Case{35.68, 139.69, false}}) {   // Tokyo
        EXPECT_EQ(isInChina(c.latitude, c.longitude), c.inside) << c.latitude << ", " << c.longitude;
    }
}

}  // namespace
