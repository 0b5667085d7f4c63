/*
 * Checks the street chooser: the list it loads for a store, the keyword search, refused and empty
 * replies, and the swipe back while typing. open() sets the reply, gives the screen its store code
 * and delegate, and pushes it over another page so that there is somewhere to return to. Later
 * searches reuse the same path, so a test changes the reply with answer() before it calls
 * search(). Chosen streets are collected by a delegate that the fixture owns.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "tests/account/AddressFixture.h"

namespace {

struct ChosenStreets : StreetViewController_iPhoneDelegate {
    void didSelectStreetInfo(StreetViewController_iPhone&, const Value& streetInfo) override { chosen.push_back(streetInfo); }
    std::vector<Value> chosen;
};

// The two matches differ where the labels branch: the first has an area, and a city that differs
// from its province; the second has no area, and a city named like its province.
constexpr const char* kMatches =
    R"({"code":200,"matches":[{"province":"Jiangsu","city":"Suzhou","county":"Gusu","street":"Canal St","area":"Garden","area_code":"C9"},)"
    R"({"province":"Shanghai","city":"Shanghai","county":"Huangpu","street":"Bund Rd"}]})";

class StreetSearchTest : public AddressFixture {
protected:
    std::shared_ptr<StreetViewController_iPhone> open(const std::string& reply = kMatches) {
        answer("match/merchant/storecode", reply);
        homeStack()->pushViewController(make<LinkTarget<"Below">>(), false);
        streets = make<StreetViewController_iPhone>();
        // The store code has to be set before the push, because the first request goes out with it
        // as merchant_code.
        streets->setStoreCode("S-21");
        streets->setDelegate(chosen);
        streets->setHidesBottomBarWhenPushed(true);
        push(streets);
        // The table stays hidden until the first reply has been shown, so its appearance marks the
        // end of loading.
        EXPECT_TRUE(waitUntil([&] { return !streets->tableView()->isHidden(); }));
        settle();
        return streets;
    }
    // Puts the text in place without key presses, then plays the return key through the delegate
    // method and passes on its answer.
    bool search(const std::string& typed) {
        streets->searchTextField()->setText(typed);
        return streets->textFieldShouldReturn(*streets->searchTextField());
    }
    // Tag 11 is the title and tag 12 the place. A missing cell or label gives "(none)", so the
    // comparison fails with a readable value and no null is followed.
    std::string label(NSInteger row, NSInteger tag) {
        const auto cell = streets->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        const auto found = cell ? std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(tag)) : nullptr;
        return found ? found->text() : std::string("(none)");
    }

    std::shared_ptr<StreetViewController_iPhone> streets;
    std::shared_ptr<ChosenStreets> chosen = std::make_shared<ChosenStreets>();
};

TEST_F(StreetSearchTest, AllStreetsOfTheStoreAreListedWithTitleAndPlace) {
    open();
    ASSERT_EQ(standIn.requestsTo("match/merchant/storecode").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("match/merchant/storecode").at(0).parameterText, "merchant_code=S-21") << "no keyword at first";
    ASSERT_EQ(streets->dataSource().count(), 2u);
    EXPECT_EQ(label(0, 11), "Garden") << "a community is titled by its name";
    EXPECT_EQ(label(0, 12), "JiangsuSuzhouGusuCanal St");
    EXPECT_EQ(label(1, 11), "Bund Rd") << "a street by its own";
    EXPECT_EQ(label(1, 12), "ShanghaiHuangpuBund Rd") << "a municipality is named once";
    const CGRect field = driver.visibleRect(streets->searchTextField());
    EXPECT_LE(field.origin.x, 30) << "the search field takes the bar from its left edge";
    EXPECT_GT(field.size.width, 200) << "up to the Cancel button";
    driver.savePNG("account_streets");

    streets->didSelectRowAtIndexPath(*streets->tableView(), NSIndexPath::indexPathForRow(1, 0));
    settle();
    ASSERT_EQ(chosen->chosen.size(), 1u);
    EXPECT_EQ(chosen->chosen[0]["street"].stringValue(), "Bund Rd");
    EXPECT_NE(top(), streets);
}

TEST_F(StreetSearchTest, TheKeywordLosesItsSlashesAndANothingKeywordSearchesNothing) {
    open();
    struct Case {
        // Slashes are removed and outer spaces trimmed: "/ /" leaves a lone space and then
        // nothing, "a/b" becomes "ab" and " Canal " becomes "Canal".
        const char* typed;
        const char* sent;   // nullptr: no search
    } cases[] = {{"/ /", nullptr}, {"  ", nullptr}, {"a/b", "merchant_code=S-21&keyword=ab"}, {" Canal ", "merchant_code=S-21&keyword=Canal"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared for each case, so the list holds what this case sent and not the opening
        // request.
        standIn.clearRequests();
        EXPECT_FALSE(search(c.typed)) << "the return key inserts nothing";
        ASSERT_TRUE(driver.runUntilQuiet());
        const auto requests = standIn.requestsTo("match/merchant/storecode");
        if (!c.sent) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].parameterText, c.sent);
    }
    // The events are not cleared between the cases: two of the four send a search, and opening the
    // screen adds none.
    EXPECT_EQ(analyticsEvents().size(), 2u);
}

TEST_F(StreetSearchTest, ARefusalKeepsTheRowsAndNoMatchesSaySo) {
    open();
    answer("match/merchant/storecode", R"({"code":500,"message":"Busy"})");
    search("Canal");
    ASSERT_TRUE(waitUntil([] { return tipText() == "Busy"; }));
    EXPECT_EQ(streets->dataSource().count(), 2u);

    // Three forms of no result: an empty list, a value that is not a list, and no matches key at
    // all.
    for (const char* reply : {R"({"code":200,"matches":[]})", R"({"code":200,"matches":"x"})", R"({"code":200})"}) {
        SCOPED_TRACE(reply);
        // A row is loaded first in each round. Otherwise the count would still be 0 from the round
        // before and the wait would end before the reply under test arrived.
        answer("match/merchant/storecode", R"({"code":200,"matches":[{"street":"Old"}]})");
        search("Old");
        ASSERT_TRUE(waitUntil([&] { return streets->dataSource().count() == 1; }));
        answer("match/merchant/storecode", reply);
        search("Zzz");
        ASSERT_TRUE(waitUntil([&] { return streets->dataSource().count() == 0; }));
        settle();
        EXPECT_TRUE(driver.findText(localized("NoStreetsSearched")));
    }
}

TEST_F(StreetSearchTest, TheSwipeBackWaitsWhileTheSearchFieldTypes) {
    open();
    auto& pan = static_cast<UIGestureRecognizer&>(*streets->panGestureRecognizer());
    EXPECT_TRUE(streets->gestureRecognizerShouldBegin(pan));
    ASSERT_TRUE(driver.tap(streets->searchTextField()));
    EXPECT_FALSE(streets->gestureRecognizerShouldBegin(pan));
    ASSERT_TRUE(driver.tapText(localized("Cancel")));
    settle();
    EXPECT_FALSE(streets->searchTextField()->isFirstResponder());
    // Cancel does more than lower the keyboard: it leaves the screen as well.
    EXPECT_NE(top(), streets);
}

}  // namespace
