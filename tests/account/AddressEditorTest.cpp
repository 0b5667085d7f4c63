/*
 * Drives the address editor screen against canned service replies and checks the exact parameter
 * text it sends, the tips it shows and the rows it hides. A test sets its replies first, then
 * calls open(), which builds the editor, pushes it and waits until its loading view is gone. Input
 * then goes in through the text fields or through the callbacks of the area picker and the street
 * screen. The editor, the recording delegate and the request log live as long as the test, so
 * tests that loop over cases must get the old screen off the stack before the next pass.
 */
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "common/AreaPickerView_iPhone.h"
#include "common/TouchBlock.h"
#include "goods/ProvinceListCache.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tests/account/AddressFixture.h"

namespace {

// Two shapes of the list: Shanghai has its districts directly below it, while Jiangsu has a city
// level in between. The two top entries are also the count of 2 that shows a test this reply has
// arrived.
constexpr const char* kProvinces =
    R"({"code":200,"data":[{"id":31,"name":"Shanghai","children":[{"id":3101,"name":"Huangpu"}]},)"
    R"({"id":32,"name":"Jiangsu","children":[{"id":3205,"name":"Suzhou","children":[{"id":320508,"name":"Gusu"}]}]}]})";

// Keeps what the editor holds as its address when it reports, adds and edits apart. Waiting for a
// size of 1 thus shows both that the save went through and which callback it used.
struct SavedAddresses : ManageAddressViewController_iPhoneDelegate {
    void manageAddressViewControllerDidAddAddress(AddressEditorScreen& editor) override { added.push_back(editor.addressInfo()); }
    void manageAddressViewControllerDidEditAddress(AddressEditorScreen& editor) override { edited.push_back(editor.addressInfo()); }
    std::vector<Value> added;
    std::vector<Value> edited;
};

// A street match of a store's delivery area.
Value streetMatch(bool community, bool communityCode) {
    // The district stands under "county" here, and "area" names the community. The editor's own
    // record has the district under "area", so after this match it must read "Gusu" there, not
    // "Garden".
    Value match = Value::mutableDictionary({{"province", Value("Jiangsu")}, {"province_code", Value(32)},
                                            {"city", Value("Suzhou")}, {"city_code", Value(3205)},
                                            {"county", Value("Gusu")}, {"county_code", Value(320508)},
                                            {"street", Value("Canal St")}, {"street_code", Value("ST1")}});
    // Two separate flags allow a match that names a community but gives no code for it, the case
    // in which the street's ST1 has to stay.
    if (community) match.setObject(Value("Garden"), "area");
    if (communityCode) match.setObject(Value("C9"), "area_code");
    return match;
}

// Seconds since 1970 of a local wall-clock time.
double localTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2016 becomes 116 and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime find out whether daylight saving applies. The 0 left by the
    // zeroing would claim it does not, and could move a summer time by an hour.
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t));
}

class AddressEditorTest : public AddressFixture {
protected:
    // The stored province list is a file and can outlive a test. Left in place, a usable copy of
    // the same day would keep the next editor from asking the service, and request counts would
    // depend on test order.
    void SetUp() override {
        AddressFixture::SetUp();
        NSFileManager::defaultManager().removeItemAtPath(ProvinceListCache::path());
        answer("get_province_list", kProvinces);
    }
    // A record makes this an edit form; with the null default it stays an add form. Everything is
    // set before the push, because showing the screen is what makes it load. On return the
    // province list has been settled, whether from the file, from the service or as empty, and
    // `editor` points to the new screen.
    std::shared_ptr<ManageAddressViewController_iPhone> open(const std::string& storeCode = "", const Value& record = Value()) {
        editor = make<ManageAddressViewController_iPhone>();
        if (record) {
            editor->setAddressInfo(record);
            editor->setIsEditMode(true);
        }
        editor->setStoreCode(storeCode);
        editor->setDelegate(saved);
        editor->setHidesBottomBarWhenPushed(true);
        push(editor);
        driver.runUntil([&] { return !editor->loadingView(); });
        settle();
        return editor;
    }
    // UIKit sends no change callback when a text view's text is set in code, so it is called by
    // hand, after the text is in place.
    void fill(const std::string& name, const std::string& mobile, const std::string& detail) {
        editor->nameTextField()->setText(name);
        editor->mobileTextField()->setText(mobile);
        editor->detailTextView()->setText(detail);
        editor->textViewDidChange(*editor->detailTextView());
    }
    // A missing height becomes -1, which keeps it apart from the 0 of a hidden row.
    CGFloat rowHeight(NSInteger row) {
        return editor->heightForRowAtIndexPath(*editor->tableView(), NSIndexPath::indexPathForRow(row, 0)).value_or(-1);
    }
    // A null province leaves the key out instead of storing an empty entry. A result without that
    // key is the case in which the city has to serve as its own province.
    static Value pick(const Value& city, const Value& area, const Value& province = Value()) {
        Value result = Value::mutableDictionary({{"city", city}, {"area", area}});
        if (province) result.setObject(province, "province");
        return result;
    }
    static Value entry(int id, const char* name) { return Value::dictionary({{"id", Value(id)}, {"name", Value(name)}}); }

    std::shared_ptr<ManageAddressViewController_iPhone> editor;
    std::shared_ptr<SavedAddresses> saved = std::make_shared<SavedAddresses>();
};

// A stored copy saves the request only if it was made on the current local day, can be read and
// has entries. Each case breaks one of these conditions or none, and the editor must end up with a
// list either way.
TEST_F(AddressEditorTest, TheProvinceListIsFetchedUnlessTodaysUsableCopyIsStored) {
    const Value stored = Value::array({Value::dictionary({{"id", Value(1)}, {"name", Value("A")}})});
    struct Case {
        const char* name;
        std::function<void()> prepare;
        size_t requests;
    } cases[] = {
        {"no copy", [] {}, 1},
        {"today's copy", [&] { ProvinceListCache::store(stored); }, 0},
        {"a copy from 23:59 yesterday",
         [&] {
             // One minute is enough to outdate the copy: it is stored at 23:59 on 11 December and
             // looked for at 00:00 on the 12th, so the day counts, not the age. The clock stays
             // there for the cases that follow, whose copies are therefore still of today.
             clock = ManualClock::installNew(localTime(2016, 12, 11, 23, 59));
             ProvinceListCache::store(stored);
             clock = ManualClock::installNew(clock->now() + 60);
         },
         1},
        {"today's empty copy", [] { ProvinceListCache::store(Value::array()); }, 1},
        {"today's damaged copy",
         [] {
             // The text breaks off inside a string, so it cannot be parsed as JSON and has to
             // count as no copy at all.
             const std::string junk = "{\"format\": \"plumora-pl";
             NSFileManager::defaultManager().writeData(NSData(junk.begin(), junk.end()), ProvinceListCache::path(), true);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSFileManager::defaultManager().removeItemAtPath(ProvinceListCache::path());
        // Cleared before the editor opens, so that the count below belongs to this case alone.
        standIn.clearRequests();
        c.prepare();
        open();
        EXPECT_EQ(standIn.requestsTo("get_province_list").size(), c.requests);
        EXPECT_GT(editor->provinceList().count(), 0u) << "the area picker has a list";
        EXPECT_FALSE(editor->loadingView());
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
    // The log is cleared at the start of a pass, not at its end, so the request of the last case
    // is still there. A last case that fetches nothing would leave at(0) without an entry.
    EXPECT_EQ(standIn.requestsTo("get_province_list").at(0).parameterText, "user_id=4711&access_token=T");
}

TEST_F(AddressEditorTest, AnEmptyProvinceListIsNeitherKeptNorStoredAndTheAreaRowAsksAgain) {
    // An empty list, or none at all, reads as nothing to keep.
    for (const char* reply : {R"({"code":200,"data":{"id":31}})", R"({"code":200,"data":"Shanghai"})",
                              R"({"code":200,"data":null})", R"({"code":200})", R"({"code":200,"data":[]})"}) {
        SCOPED_TRACE(reply);
        // The first pass has no editor yet; later ones must remove theirs before another is
        // pushed.
        if (editor) {
            homeStack()->popViewControllerAnimated(false);
            settle();
        }
        answer("get_province_list", reply);
        open();
        EXPECT_EQ(editor->provinceList().count(), 0u);
        EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(ProvinceListCache::path()));
        EXPECT_FALSE(editor->loadingView());
    }

    // The editor of the last pass is still open with its empty list. Tapping row 2, the area row,
    // now fetches and stores the list but opens nothing; only a second tap, with entries to show,
    // opens the picker.
    answer("get_province_list", kProvinces);
    editor->didSelectRowAtIndexPath(*editor->tableView(), NSIndexPath::indexPathForRow(2, 0));
    ASSERT_TRUE(waitUntil([&] { return editor->provinceList().count() == 2; }));
    EXPECT_FALSE(driver.find<AreaPickerView_iPhone>()) << "the picker opens on the next tap";
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(ProvinceListCache::path()));
    editor->didSelectRowAtIndexPath(*editor->tableView(), NSIndexPath::indexPathForRow(2, 0));
    settle();
    const auto picker = driver.find<AreaPickerView_iPhone>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(editor->nameTextField()->text(), "");
    EXPECT_EQ(editor->mobileTextField()->text(), "13800138000") << "a new address starts with the member's number";
    driver.savePNG("account_address_editor_picker");
    picker->dismiss();
    settle();
}

// The pick holds city 31 and district 3101 but no province, so the request repeats Shanghai and 31
// for both province and city, while the area field names Shanghai once. The blanks around the name
// and the line break after the detail must be gone from what is sent.
TEST_F(AddressEditorTest, ACityWithoutDistrictsIsSavedAsItsOwnProvinceAndTheAddIsReported) {
    answer("member/add/address", R"({"code":200,"message":"Saved"})");
    open();
    editor->didPickItemsWithResult(*make<AreaPickerView_iPhone>(&AreaPickerView_iPhone::initWithFrame, CGRectZero),
                                   pick(entry(31, "Shanghai"), entry(3101, "Huangpu")));
    EXPECT_EQ(editor->areaTextField()->text(), "ShanghaiHuangpu");
    fill(" Bo ", "13800138000", "Bund1\n");
    driver.savePNG("account_address_editor");

    // A block held by the test next to the editor's own shows that the editor ends just the one it
    // began: touches stay ignored after it has left, until this one ends too.
    TouchBlock someoneElses;
    someoneElses.begin();
    editor->saveButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return saved->added.size() == 1; }));
    // The whole text is compared, so parameter order matters. This form has no street and sends no
    // street parameter, whereas the edit request in the next test, whose record has an empty
    // street, does send "&street=".
    EXPECT_EQ(standIn.requestsTo("member/add/address").at(0).parameterText,
              "member_id=4711&consignee_name=Bo&mobile_phone_number=13800138000&zip_code=&province=Shanghai&province_code=31"
              "&city=Shanghai&city_code=31&area=Huangpu&area_code=3101&detail_address=Bund1");
    EXPECT_EQ(saved->added[0]["name"].stringValue(), "Bo");
    EXPECT_EQ(tipText(), "Saved");
    EXPECT_TRUE(editor->isHoldingTouches());
    driver.pump(2.5);
    EXPECT_NE(top(), editor) << "gone after the tip";
    EXPECT_FALSE(editor->isHoldingTouches());
    EXPECT_TRUE(touchesIgnored()) << "another's block stays";
    someoneElses.end();
    EXPECT_FALSE(touchesIgnored());
}

// Here the screen is popped by hand while the tip is still up, so the release of touches cannot
// rely on the pop the editor makes itself after the tip.
TEST_F(AddressEditorTest, TheSaveBlockEndsWithTheScreenWhenItGoesBeforeTheTipEnds) {
    answer("member/edit/address", R"({"code":200,"message":"Saved"})");
    open("", Value::JSONObjectWithData(record(7, 1)));
    EXPECT_EQ(editor->mobileTextField()->text(), "13900000000") << "editing shows the record's number";
    EXPECT_EQ(editor->areaTextField()->text(), "JiangsuSuzhouGusu");
    editor->saveButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return saved->edited.size() == 1; }));
    EXPECT_EQ(standIn.requestsTo("member/edit/address").at(0).parameterText,
              "member_id=4711&member_address_id=7&consignee_name=Ann&mobile_phone_number=13900000000&zip_code="
              "&province=Jiangsu&province_code=32&city=Suzhou&city_code=3205&area=Gusu&area_code=320508&street="
              "&detail_address=8%20Canal%20Rd");
    // The block must be in force at this point, or the final check would prove nothing.
    ASSERT_TRUE(touchesIgnored());
    homeStack()->popViewControllerAnimated(false);
    // The fixture's pointer would keep the editor alive after the pop. The half second that
    // follows is well below the 2.5 that the test above allows for the tip, so it is the screen's
    // going that has to end the block.
    editor.reset();
    settle(0.5);
    EXPECT_FALSE(touchesIgnored()) << "a screen gone before its pop holds no touches";
}

TEST_F(AddressEditorTest, EachInvalidFormShowsItsFirstReasonAndSendsNothing) {
    struct Case {
        const char* name;
        const char* storeCode;
        // Fields of blanks or line breaks alone count as empty. The short number has ten digits
        // where the valid one has eleven.
        std::string fieldName, mobile, detail;
        bool area;
        const char* tip;
    } cases[] = {
        {"blank name", "", "  ", "13800138000", "Bund1", true, "ConsigneeNameCanNotBeEmpty"},
        {"no number", "", "Bo", " ", "Bund1", true, "MobileNumberCanNotBeEmpty"},
        {"a short number", "", "Bo", "1380013800", "Bund1", true, "MobileNumberIsNotValidate"},
        {"no street in a store's area", "S-21", "Bo", "13800138000", "Bund1", false, "PleaseChooseStreetInfo"},
        {"no area", "", "Bo", "13800138000", "Bund1", false, "PleaseChooseAreaIn"},
        {"no detail", "", "Bo", "13800138000", " \n ", true, "PleaseInputDetailAddress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.storeCode);
        if (c.area)
            editor->didPickItemsWithResult(*make<AreaPickerView_iPhone>(&AreaPickerView_iPhone::initWithFrame, CGRectZero),
                                           pick(entry(3205, "Suzhou"), entry(320508, "Gusu"), entry(32, "Jiangsu")));
        fill(c.fieldName, c.mobile, c.detail);
        editor->saveButtonAction(nullptr);
        EXPECT_EQ(tipText(), localized(c.tip));
        // With a store code the area comes from the chosen street. Until there is one, its row has
        // height 0 and the tip asks for the street; the same form without a store code is asked
        // for its area.
        if (*c.storeCode) {
            EXPECT_EQ(rowHeight(2), 0) << "the area row waits for a street";
        }
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
    // The log is not cleared between the cases, and all pending work is run first, so this one
    // check covers every form above and would also catch a late request.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/add/address").empty());
}

// The match's county fills the area, and the community's name and code go into the street entries
// only when the code is there. With C9 the record holds "Canal StGarden" and C9; without it,
// "Canal St" and ST1.
TEST_F(AddressEditorTest, AStreetBringsItsDistrictAndACommunityCodeReplacesTheStreetCode) {
    answer("match/merchant/storecode", R"({"code":200,"matches":[]})");
    answer("member/add/address", R"({"code":200})");
    struct Case {
        const char* name;
        Value match;
        const char* street;
        const char* streetCode;
    } cases[] = {
        {"a community", streetMatch(true, true), "Canal StGarden", "C9"},
        {"a community without a code", streetMatch(true, false), "Canal St", "ST1"},
        {"a street", streetMatch(false, false), "Canal St", "ST1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        open("S-21");
        EXPECT_EQ(editor->numberOfRowsInSection(*editor->tableView(), 0), 5);
        editor->didSelectRowAtIndexPath(*editor->tableView(), NSIndexPath::indexPathForRow(3, 0));
        settle();
        const auto streets = topAs<StreetViewController_iPhone>();
        ASSERT_TRUE(streets);
        EXPECT_EQ(streets->storeCode(), "S-21");
        EXPECT_EQ(streets->delegate(), editor);
        // The choice is handed over through the delegate callback, since the canned search reply
        // has no matches to tap. The test then pops the street screen itself.
        editor->didSelectStreetInfo(*streets, c.match);
        homeStack()->popViewControllerAnimated(false);
        settle();
        EXPECT_EQ(editor->addressInfo()["street"].stringValue(), c.street);
        EXPECT_EQ(editor->addressInfo()["street_code"].stringValue(), c.streetCode);
        EXPECT_EQ(editor->addressInfo()["area"].stringValue(), "Gusu");
        // The field goes by the community's name alone. Without a code it still shows "Canal
        // StGarden", though the record keeps "Canal St".
        EXPECT_EQ(editor->streetTextField()->text(), std::string(c.match["area"] ? "Canal StGarden" : "Canal St"));
        EXPECT_EQ(editor->areaTextField()->text(), "JiangsuSuzhouGusu");
        EXPECT_EQ(rowHeight(2), ManageAddressViewController_iPhone::kFieldRowHeight) << "the area row shows";
        fill("Bo", "13800138000", "Bund1");
        editor->saveButtonAction(nullptr);
        ASSERT_TRUE(waitForRequests("member/add/address"));
        const std::string sent = standIn.requestsTo("member/add/address").at(0).parameterText;
        EXPECT_NE(sent.find("&area=Gusu&area_code=320508&street="), std::string::npos) << sent;
        EXPECT_NE(sent.find(std::string("&street_code=") + c.streetCode + "&store_code=S-21&"), std::string::npos) << sent;
        // Gives the saved editor the same 2.5 as in the add test to leave, so that the next pass
        // does not open on top of it.
        settle(2.5);
    }
}

TEST_F(AddressEditorTest, TheReturnKeyWalksTheFieldsAfterTheFocusDelay) {
    open();
    // Measured before the keyboard appears, to be compared again once it has gone.
    const CGFloat fullHeight = editor->tableView()->frame().size.height;
    ASSERT_TRUE(driver.tap(editor->nameTextField()));
    EXPECT_TRUE(editor->nameTextField()->isFirstResponder());
    driver.pump(0.5);
    EXPECT_LT(editor->tableView()->frame().size.height, fullHeight - 150) << "the table ends at the keyboard";
    editor->textFieldShouldReturn(*editor->nameTextField());
    // The two short waits bracket the focus delay: nothing has moved after 0.2, and the number
    // field has the focus by 0.4.
    driver.pump(0.2);
    EXPECT_FALSE(editor->mobileTextField()->isFirstResponder());
    driver.pump(0.2);
    EXPECT_TRUE(editor->mobileTextField()->isFirstResponder());
    editor->textFieldShouldReturn(*editor->mobileTextField());
    driver.pump(0.5);
    EXPECT_FALSE(editor->areaTextField()->isFirstResponder()) << "the area field never takes the keyboard";
    EXPECT_TRUE(driver.find<AreaPickerView_iPhone>()) << "it opens the picker instead";
    // Return in the detail text is refused as input and ends the editing instead, so the keyboard
    // leaves and the table gets its height back.
    EXPECT_FALSE(editor->shouldChangeTextInRange(*editor->detailTextView(), NSRange{0, 0}, "\n"));
    driver.pump(0.5);
    EXPECT_EQ(editor->tableView()->frame().size.height, fullHeight) << "and takes the view again without it";
}

}  // namespace
