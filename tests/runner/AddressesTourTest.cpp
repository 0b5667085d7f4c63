#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

class AddressesTourTest : public TourFixture {
protected:
    AddressesTourTest() : TourFixture(240) {}
};

// The addresses tour of tools/tours against the demo service, as scripts/run starts the two programs:
// signed in by SMS code, through the account tab and the profile to the address list, the editor with
// its area picker, a saved edit, and a store address's street search. Every step must be doable.
TEST_F(AddressesTourTest, ReachesEveryAddressScreenFromTheAccountTab) {
    ASSERT_EQ(runTour("addresses.tour"), 0) << app->standardError();
    EXPECT_FALSE(hasShot("failed"));
    for (const char* name : {"12-addresses", "14-area-picker", "15-area-picked", "17-address-saved",
                             "20-streets", "21-street-chosen", "22-profile-address"})
        EXPECT_TRUE(hasShot(name)) << name;
}

}  // namespace
