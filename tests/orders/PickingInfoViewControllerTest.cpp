/*
 * Drives the pickup-point form against a canned reply from the pickup list path. A test opens the
 * form, chooses a table row, fills in name and mobile, and saves. A save that passes the checks
 * reaches the listener and the user defaults; a refused one shows a tip and reports nothing. The
 * next opening reads the stored record back, so that record has to be cleared or set before the
 * form opens. Filters are chosen by calling a button's action and then the picker's callback.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "orders/PickingInfoViewController_iPhone.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "orders/ItemPickerView_iPhone.h"
#include "orders/PickingInfoViewController_iPhoneDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/CartScreenFixture.h"

namespace {

const char* const kPickupPath = "/v2.1/plumora/get_pickup_list";

// Until the form confirms, saved is an empty Value, which reads as false; an accepted save leaves
// a dictionary there. Tests tell the two outcomes apart by this.
class RecordingPickingListener : public PickingInfoViewController_iPhoneDelegate {
public:
    void pickingInfoViewControllerDidConfirm(PickingInfoViewController_iPhone& controller) override {
        saved = controller.pickingInfo();
    }
    Value saved;
};

// Two store types; the first has one city with two areas, the second one city with one area.
const char* const kPickupReply = R"({"code":200,"data":{
 "type":[{"point_type_id":5,"point_type_name":"Department"},{"point_type_id":6,"point_type_name":"Supermarkets"}],
 "city":[[{"city_id":21,"city_name":"Shanghai"}],[{"city_id":22,"city_name":"Hangzhou"}]],
 "district":[[[{"district_id":310,"district_name":"Xuhui"},{"district_id":311,"district_name":"Pudong New Area"}]],
             [[{"district_id":330,"district_name":"Xihu"}]]],
 "address":[[[[{"id":"p1","point_name":"Xuhui Store","address":"1 Hongqiao Road","contact_tel":"021-1"},
               {"id":"p2","point_name":"Xuhui Mall","address":"2 Zhaojiabang Road","contact_tel":"021-2"}],
              [{"id":"p3","point_name":"Pudong Store","address":"3 Century Avenue","contact_tel":"021-3"}]]],
            [[[{"point_name":"Lakeside","address":"4 Lake Road"}]]]]}})";

class PickingInfoTest : public CartScreenFixture {
protected:
    void SetUp() override {
        CartScreenFixture::SetUp();
        // The standard user defaults are one shared object. Without this reset, a record saved by
        // another test could preselect a point and its filters.
        NSUserDefaults::standardUserDefaults()->setObject(Value(), PickingInfoViewController_iPhone::kStoredInfoKey);
        answer(kPickupReply);
    }
    // The handler keeps its own copy of the text, because it runs later, when the form asks for
    // its list.
    void answer(const std::string& json) {
        standIn.on(kPickupPath, [json](const StandInRequest&) { return Reply::json(json); });
    }
    std::shared_ptr<PickingInfoViewController_iPhone> open() {
        auto screen = make<PickingInfoViewController_iPhone>();
        screen->setDelegate(listener);
        navigation->pushViewController(screen, false);
        driver.runUntilIdle();
        // The table is shown once the reply is in, so callers can choose rows at once. EXPECT is
        // used because a fatal ASSERT can't stand in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !screen->tableView()->isHidden(); }));
        driver.pump(0.3);
        return screen;
    }
    static std::string title(const std::shared_ptr<UIButton>& button) {
        return button->titleForState(UIControlStateNormal).value_or("");
    }
    std::shared_ptr<RecordingPickingListener> listener = std::make_shared<RecordingPickingListener>();
};

TEST_F(PickingInfoTest, FirstUseSavesPositionsAndTheNextOpeningFindsThePoint) {
    auto screen = open();
    ASSERT_EQ(screen->currentPoints().size(), 2u) << "the first type, city and area";
    EXPECT_EQ(screen->currentSelectedIndex(), -1);
    EXPECT_EQ(title(screen->storeTypeButton()), localized("StoreType"));
    SavedScreen shot(driver.savePNG("pickup-form"));
    ASSERT_TRUE(shot.loaded());
    EXPECT_GT(shot.count(CGRectMake(0, 64, 320, 300), [](const Pixel& p) { return isNearWhitePixel(p); }), 20000);

    // Points begin at row 3, so row 4 is index 4 - 3 = 1, the second point, p2.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath(4, 0));
    screen->pickingNameTextField()->setText("  Li Lei ");
    screen->mobileTextField()->setText("13800138000");
    screen->saveButtonAction(*screen->storeTypeButton());
    ASSERT_TRUE(listener->saved.isDictionary());
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(PickingInfoViewController_iPhone::kStoredInfoKey);
    EXPECT_EQ(stored["name"].stringValue(), "Li Lei");
    EXPECT_EQ(stored["address"].stringValue(), "p2");
    // No filter was chosen, so the positions stay -1, although the points on show come from the
    // first type, city and area. The area code is still taken from that area: 310 for Xuhui.
    EXPECT_EQ(stored["type"].integerValue(), -1);
    EXPECT_EQ(stored["area"].integerValue(), -1);
    EXPECT_EQ(stored["area_code"].integerValue(), 310);
    EXPECT_EQ(stored["store_phone"].stringValue(), "021-2");
    driver.pump(0.5);

    screen = open();
    // The stored address p2 leads back to index 1. With a point found, the buttons show the names
    // it belongs to, even though the stored positions are -1.
    EXPECT_EQ(screen->currentSelectedIndex(), 1);
    EXPECT_EQ(screen->pickingNameTextField()->text(), "Li Lei");
    EXPECT_EQ(title(screen->storeTypeButton()), "Depa") << "a filter name is cut to 4 characters";
    EXPECT_EQ(title(screen->cityButton()), "Shan");
    EXPECT_EQ(title(screen->areasButton()), "Xuhu");
}

TEST_F(PickingInfoTest, ChecksAndFiltersInOrder) {
    const auto screen = open();
    // Each case breaks one rule and keeps the others, so the tip shows which check refused it.
    struct Case {
        const char* name;
        const char* person;
        const char* mobile;
        bool choosePoint;
        std::string tip;
    };
    const Case cases[] = {
        {"spaces only", "   ", "13800138000", true, localized("PleaseFillInThePickingName")},
        {"10 digits", "Li", "1380013800", true, localized("PleaseFillOutAValidMobileNumber")},
        {"a space inside", "Li", "138001 38000", true, localized("PleaseFillOutAValidMobileNumber")},
        {"no point", "Li", "13800138000", false, localized("PleaseSelectPickingAddress")},
    };
    // The city picker needs a type first. In the first round none is chosen, so the city button
    // opens picker 0 and the choice sets the type; later rounds get picker 1 and choose the city.
    bool typeChosen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.choosePoint) screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath(3, 0));
        screen->pickingNameTextField()->setText(c.person);
        screen->mobileTextField()->setText(c.mobile);
        screen->saveButtonAction(*screen->storeTypeButton());
        EXPECT_EQ(tipText(), c.tip);
        EXPECT_FALSE(listener->saved);
        // Choosing a filter clears the point.
        screen->cityButtonAction(*screen->cityButton());
        EXPECT_EQ(screen->pickerIndex(), typeChosen ? 1 : 0) << "the city before a type opens the type picker";
        typeChosen = true;
        auto picker = driver.find<ItemPickerView_iPhone>();
        ASSERT_TRUE(picker);
        picker->setSelectedIndex(0);
        screen->itemPickerViewDidSelect(*picker);
        // The callback was called directly, so the picker is taken away by hand; the next search
        // then finds the newly opened one.
        picker->removeFromSuperview();
        // All rounds share one form, so a point kept here would let the last case save.
        EXPECT_EQ(screen->currentSelectedIndex(), -1);
    }

    // The second type's lists are shorter: choosing it and its parts never reaches past them.
    screen->storeTypeButtonAction(*screen->storeTypeButton());
    auto picker = driver.find<ItemPickerView_iPhone>();
    ASSERT_TRUE(picker);
    picker->setSelectedIndex(1);
    screen->itemPickerViewDidSelect(*picker);
    picker->removeFromSuperview();
    EXPECT_EQ(title(screen->storeTypeButton()), "Supe");
    // Changing the type dropped the city chosen in the loop, so the area button can't open its own
    // picker yet.
    screen->areasButtonAction(*screen->areasButton());
    EXPECT_EQ(screen->pickerIndex(), 1) << "the area before a city opens the city picker";
    picker = driver.find<ItemPickerView_iPhone>();
    ASSERT_TRUE(picker);
    picker->setSelectedIndex(0);
    screen->itemPickerViewDidSelect(*picker);
    picker->removeFromSuperview();
    // Only type and city are chosen, yet the point of the city's first area is listed: Lakeside in
    // Xihu. That area also gives the code 330 saved below.
    ASSERT_EQ(screen->currentPoints().size(), 1u);
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath(3, 0));
    screen->pickingNameTextField()->setText("Li");
    screen->mobileTextField()->setText("13800138000");
    screen->saveButtonAction(*screen->storeTypeButton());
    ASSERT_TRUE(listener->saved.isDictionary());
    EXPECT_EQ(listener->saved["address"].stringValue(), "") << "a point without an id";
    EXPECT_EQ(listener->saved["type"].integerValue(), 1);
    EXPECT_EQ(listener->saved["area_code"].integerValue(), 330);
}

TEST_F(PickingInfoTest, WithinTheFirstTwentyDaysAnyMobileIsTaken) {
    // Set before the form opens, so that its readings of the time see this date. On it a one-digit
    // mobile is accepted, though still trimmed, while the test above has ten digits refused.
    ManualClock::installNew(KZLibraries::dateFromString("2016-05-10 12:00:00", "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970);
    const auto screen = open();
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath(3, 0));
    screen->pickingNameTextField()->setText("Li");
    screen->mobileTextField()->setText(" 8 ");
    screen->saveButtonAction(*screen->storeTypeButton());
    ASSERT_TRUE(listener->saved.isDictionary());
    EXPECT_EQ(listener->saved["mobile"].stringValue(), "8");
}

TEST_F(PickingInfoTest, TheFieldsOnTheScreenTakeTheTyping) {
    const auto screen = open();
    // Choosing a point reloads the rows; the fields stay in the rows on the screen.
    ASSERT_TRUE(driver.tap(screen->tableView()->cellForRowAtIndexPath(NSIndexPath(3, 0))));
    EXPECT_EQ(screen->currentSelectedIndex(), 0);
    for (const auto& field : {screen->pickingNameTextField(), screen->mobileTextField()}) {
        // A field left behind in a discarded row would have no window, and the tap below couldn't
        // reach it.
        EXPECT_EQ(field->window(), screen->view()->window());
        ASSERT_TRUE(driver.tap(field));
        driver.pump(0.5);
        EXPECT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(driver.type(field == screen->mobileTextField() ? "13800138000" : "Li"));
    }
    screen->saveButtonAction(*screen->storeTypeButton());
    ASSERT_TRUE(listener->saved.isDictionary());
    EXPECT_EQ(listener->saved["name"].stringValue(), "Li");
    EXPECT_EQ(listener->saved["mobile"].stringValue(), "13800138000");
}

TEST_F(PickingInfoTest, UnequalListsAndAStoredRecordOfOtherShapesNeverCrash) {
    // Each position is unusable in its own way: 9 lies past a list of one type, x is no number and
    // -4 is below zero. The address p1 isn't in the reply set below, so only the name can be taken
    // over.
    NSUserDefaults::standardUserDefaults()->setObject(
        Value::mutableDictionary({{"type", 9}, {"city", "x"}, {"area", -4}, {"address", "p1"}, {"name", "Han"}}),
        PickingInfoViewController_iPhone::kStoredInfoKey);
    // Replaces the reply from SetUp, so it has to come before open(). There is no city for the one
    // type, a number in place of the districts, and a text where a list of points belongs.
    answer(R"({"code":200,"data":{"type":[{"point_type_id":5}],"city":[],"district":7,"address":[[["bad"]]]}})");
    const auto screen = open();
    EXPECT_TRUE(screen->currentPoints().empty());
    EXPECT_EQ(screen->currentSelectedIndex(), -1);
    EXPECT_EQ(screen->pickingNameTextField()->text(), "Han");
    screen->cityButtonAction(*screen->cityButton());
    screen->areasButtonAction(*screen->areasButton());
    screen->tableView()->reloadData();
    // Has the reloaded rows laid out within the test instead of at some later pass.
    screen->tableView()->layoutIfNeeded();
}

}  // namespace
