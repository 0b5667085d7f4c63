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

// BD-09 takes π itself as the factor of its perturbation terms, where other implementations (the
// library above among them) take 3000π/180; the two differ by up to 2.3e-4 degrees. These values are
// the formula with π and the offsets 0.006 / 0.0065, worked out independently in double precision
// (Python's math module), so that the other factor, or a wrong offset, misses by far more than the
// tolerance.
constexpr CLLocationCoordinate2D kBeijingGCJToBD{39.92110201866144, 116.41045943858484};
constexpr CLLocationCoordinate2D kBeijingBDToGCJ{39.90889131787816, 116.39754322602859};
constexpr CLLocationCoordinate2D kBeijingWGSToBD{39.922499771971296, 116.41670626692132};
constexpr CLLocationCoordinate2D kBeijingBDToWGS{39.90748780079812, 116.39129962055067};
const CLLocation kShanghai(31.2304, 121.4737);
constexpr CLLocationCoordinate2D kShanghaiGCJToBD{31.236366626357118, 121.4801949044112};
constexpr CLLocationCoordinate2D kShanghaiBDToGCJ{31.22444070974036, 121.46720291676331};
const CLLocation kGermany(51.5, 10.0);
constexpr CLLocationCoordinate2D kGermanyWGSToBD{51.50601036645764, 10.006341687722795};

TEST(CoordinateConversionTest, GCJ02MatchesThePublishedReference) {
    // The ellipsoid's constants enter every digit: a wrong one moves the result by far more.
    expectNear(WGS84ToGCJ02(kBeijing), kBeijingWGSToGCJ, 1e-9);
    expectNear(GCJ02ToWGS84(kBeijing), kBeijingGCJToWGS, 1e-9);
    // The offset in Beijing is about 140 m north and 530 m east.
    const CLLocationCoordinate2D shifted = WGS84ToGCJ02(CLLocation(39.908, 116.397));
    EXPECT_NEAR(shifted.latitude - 39.908, 0.0014, 0.0001);
    EXPECT_NEAR(shifted.longitude - 116.397, 0.0062, 0.0001);
}

TEST(CoordinateConversionTest, BD09FollowsItsFormulaToTheLastDigits) {
    expectNear(GCJ02ToBD09(kBeijing), kBeijingGCJToBD, 1e-9);
    expectNear(BD09ToGCJ02(kBeijing), kBeijingBDToGCJ, 1e-9);
    expectNear(GCJ02ToBD09(kShanghai), kShanghaiGCJToBD, 1e-9);
    expectNear(BD09ToGCJ02(kShanghai), kShanghaiBDToGCJ, 1e-9);
    expectNear(WGS84ToBD09(kBeijing), kBeijingWGSToBD, 1e-9);
    expectNear(BD09ToWGS84(kBeijing), kBeijingBDToWGS, 1e-9);
    expectNear(WGS84ToBD09(kGermany), kGermanyWGSToBD, 1e-9);
}

TEST(CoordinateConversionTest, ConversionsBackLandWhereTheyStarted) {
    for (const CLLocation& start : {kBeijing, kShanghai, CLLocation(22.5431, 114.0579)}) {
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
    EXPECT_EQ(WGS84ToGCJ02(kGermany), kGermany.coordinate());
    EXPECT_EQ(GCJ02ToWGS84(kGermany), kGermany.coordinate());
    expectNear(WGS84ToBD09(kGermany), GCJ02ToBD09(kGermany), 0);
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
