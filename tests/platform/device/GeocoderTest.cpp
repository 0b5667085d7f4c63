/*
 * Checks the geocoder's lookups, by position and by address, against a small table of known
 * places. The fixture adds three places before each test; a lookup is started with a handler from
 * Answer, the main run loop is run until idle, and the recorded result is then compared. Nothing
 * has arrived before the loop runs, so that step has to come between starting a lookup and reading
 * its answer. The later tests cover cancelling, a forced failure shared by new geocoders, and
 * places read from settings.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/CLError.h"
#include "platform/device/CLGeocoder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/Settings.h"

namespace {

// Keeps the latest result and counts completions, so a handler that runs twice shows up as calls
// == 2 instead of passing unnoticed.
struct Answer {
    int calls = 0;
    bool onMain = false;
    std::vector<std::shared_ptr<CLPlacemark>> placemarks;
    std::optional<NSError> error;

    // The lambda captures this, so the Answer must stay where it is and outlive the loop run that
    // delivers the result. The tests therefore declare it as a local before the lookup and run the
    // loop in the same scope.
    CLGeocoder::CompletionHandler handler() {
        return [this](const std::vector<std::shared_ptr<CLPlacemark>>& p, const std::optional<NSError>& e) {
            ++calls;
            onMain = NSRunLoop::isMainThread();
            placemarks = p;
            error = e;
        };
    }
};

class GeocoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLGeocoder::addPlace(CLPlacemark(
            Value::dictionary({{"Name", "人民广场"},
                               {"Street", "人民大道200号"},
                               {"SubLocality", "黄浦区"},
                               {"City", "上海市"},
                               {"State", "上海市"},
                               {"FormattedAddressLines", Value::array({"中国上海市黄浦区人民大道200号"})}}),
            CLLocation(31.2304, 121.4737)));
        // About 600 m north of the first.
        CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"Name", "新世界"}, {"Thoroughfare", "南京西路"}, {"City", "上海市"}}),
                                         CLLocation(31.2358, 121.4737)));
        // City and State hold the same text here, which lets the address test show that a place
        // matching through two fields is still returned once.
        CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"City", "北京市"}, {"State", "北京市"}}), CLLocation(39.9042, 116.4074)));
    }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

TEST_F(GeocoderTest, APositionIsAnsweredWithTheNearestPlaceWithinReachOnTheMainQueue) {
    struct Case {
        CLLocation where;
        std::string name;   // empty: nothing within reach
    };
    // At this latitude 0.001 degrees north is about 111 m. The first position is some 70 m from
    // 人民广场 and over 500 m from 新世界; the second is about 90 m from 新世界 and 510 m from 人民广场. Both
    // places are candidates, so distance has to decide.
    const Case cases[] = {
        {CLLocation(31.2310, 121.4740), "人民广场"},
        {CLLocation(31.2350, 121.4737), "新世界"},
        {CLLocation(31.2600, 121.4737), ""},   // about 3 km from either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto geocoder = std::make_shared<CLGeocoder>();
        Answer answer;
        geocoder->reverseGeocodeLocation(c.where, answer.handler());
        EXPECT_TRUE(geocoder->isGeocoding());
        // Still zero right after the call, so a caller can finish its own setup before the handler
        // runs.
        EXPECT_EQ(answer.calls, 0) << "answers come later";
        loop.runUntilIdle();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.onMain);
        EXPECT_FALSE(geocoder->isGeocoding());
        if (c.name.empty()) {
            EXPECT_TRUE(answer.placemarks.empty());
            // ASSERT rather than EXPECT, because the next lines dereference the optional.
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->domain(), kCLErrorDomain);
            EXPECT_EQ(answer.error->code(), kCLErrorGeocodeFoundNoResult);
        } else {
            EXPECT_FALSE(answer.error);
            ASSERT_EQ(answer.placemarks.size(), 1u);
            EXPECT_EQ(answer.placemarks[0]->name(), c.name);
            EXPECT_EQ(answer.placemarks[0]->addressDictionary()["City"].stringValue(), "上海市");
        }
    }
}

TEST_F(GeocoderTest, AnAddressIsAnsweredWithEveryPlaceItNamesAndTheirPositions) {
    struct Case {
        std::string address;
        size_t found;
    };
    // An address must equal a whole field or formatted line: 上海市 is the City of two places, while
    // its prefix 上海 finds none. The long address also contains 上海市 but gives one result, so
    // containing a field's text is not enough.
    const Case cases[] = {{"上海市", 2}, {"北京市", 1}, {"南京西路", 1}, {"中国上海市黄浦区人民大道200号", 1}, {"上海", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Answer answer;
        // The temporary shared_ptr is gone when this statement ends, before the loop runs, so the
        // pending lookup itself has to keep the geocoder alive.
        std::make_shared<CLGeocoder>()->geocodeAddressString(c.address, answer.handler());
        loop.runUntilIdle();
        ASSERT_EQ(answer.calls, 1) << "the geocoder lives until it has answered";
        EXPECT_EQ(answer.placemarks.size(), c.found);
        EXPECT_EQ(answer.error.has_value(), c.found == 0);
    }

    Answer beijing;
    std::make_shared<CLGeocoder>()->geocodeAddressString("北京市", beijing.handler());
    loop.runUntilIdle();
    ASSERT_EQ(beijing.placemarks.size(), 1u);
    const auto& place = *beijing.placemarks[0];
    ASSERT_TRUE(place.location());
    EXPECT_EQ(place.location()->coordinate(), CLLocationCoordinate2DMake(39.9042, 116.4074));
    EXPECT_EQ(place.locality(), "北京市");
    EXPECT_EQ(place.administrativeArea(), "北京市");
}

TEST_F(GeocoderTest, ACancelledLookupCompletesOnceWithCancelled) {
    auto geocoder = std::make_shared<CLGeocoder>();
    Answer answer;
    // This is exactly the position of a known place, so a lookup that ignored the cancel would
    // show up as a placemark.
    geocoder->reverseGeocodeLocation(CLLocation(31.2304, 121.4737), answer.handler());
    geocoder->cancelGeocode();
    // Checked before the loop runs: the geocoder stops being busy as soon as it is cancelled. The
    // handler's call is counted only afterwards, so the test leaves open whether it comes during
    // the cancel or later.
    EXPECT_FALSE(geocoder->isGeocoding());
    loop.runUntilIdle();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.placemarks.empty());
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code(), kCLErrorGeocodeCanceled);
}

TEST_F(GeocoderTest, ASetFailureAnswersEveryLookupUntilCleared) {
    // Set on the class, so it applies to geocoders created afterwards. The address is one the
    // fixture knows, which means the network error can come only from this setting.
    CLGeocoder::setFailure(NSError(kCLErrorDomain, kCLErrorNetwork));
    Answer failed;
    std::make_shared<CLGeocoder>()->geocodeAddressString("北京市", failed.handler());
    loop.runUntilIdle();
    EXPECT_TRUE(failed.placemarks.empty());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), kCLErrorNetwork);

    CLGeocoder::setFailure(std::nullopt);
    Answer found;
    std::make_shared<CLGeocoder>()->geocodeAddressString("北京市", found.handler());
    loop.runUntilIdle();
    EXPECT_EQ(found.placemarks.size(), 1u);
}

TEST_F(GeocoderTest, PlacesMayComeFromTheSettings) {
    // The settings entry is written before reset(), and the lookup then uses the entry's exact
    // coordinates. Its nested address dictionary supplies the placemark's fields, so City comes
    // back as locality().
    Settings::shared().set("geocoder_places",
                           Value::array({Value::dictionary({{"latitude", 22.5431},
                                                            {"longitude", 114.0579},
                                                            {"address", Value::dictionary({{"City", "深圳市"}})}})}));
    CLGeocoder::reset();
    Answer answer;
    std::make_shared<CLGeocoder>()->reverseGeocodeLocation(CLLocation(22.5431, 114.0579), answer.handler());
    loop.runUntilIdle();
    ASSERT_EQ(answer.placemarks.size(), 1u);
    EXPECT_EQ(answer.placemarks[0]->locality(), "深圳市");
}

}  // namespace
