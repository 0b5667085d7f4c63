#include <cmath>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/CLLocation+KZLibraries.h"
#include "common/CLLocation+Addition.h"

using namespace Addition;

namespace {

TEST(LocationExtensionTest, CoordinatesConvertAsLocationsDo) {
    struct Case {
        const char* place;
        CLLocationCoordinate2D wgs84;
    };
    const Case cases[] = {
        {"Beijing", {39.9087, 116.3975}},
        {"Guangzhou", {23.1291, 113.2644}},
        {"Paris, outside the mainland box", {48.8566, 2.3522}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const CLLocationCoordinate2D bd09 = transformWGS84ToBD09(c.wgs84);
        const CLLocationCoordinate2D expected = KZLibraries::WGS84ToBD09(CLLocation(c.wgs84.latitude, c.wgs84.longitude));
        EXPECT_EQ(bd09, expected);
        // BD-09 lies a few hundred metres north-east of the device's position, never swapped or far off.
        EXPECT_GT(bd09.latitude - c.wgs84.latitude, 0.0);
        EXPECT_LT(std::fabs(bd09.latitude - c.wgs84.latitude), 0.02);
        EXPECT_GT(bd09.longitude - c.wgs84.longitude, 0.0);
        EXPECT_LT(std::fabs(bd09.longitude - c.wgs84.longitude), 0.02);

        // A store's BD-09 position comes back to where the device would report it, within metres.
        const CLLocationCoordinate2D back = transformBD09ToWGS84(bd09);
        EXPECT_EQ(back, KZLibraries::BD09ToWGS84(CLLocation(bd09.latitude, bd09.longitude)));
        EXPECT_NEAR(back.latitude, c.wgs84.latitude, 1e-4);
        EXPECT_NEAR(back.longitude, c.wgs84.longitude, 1e-4);
    }
}

}  // namespace
