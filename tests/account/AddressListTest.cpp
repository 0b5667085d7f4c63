/*
 * Drives the address list screen as a chooser: listing, making an address the default, deleting,
 * and reporting the choice when it is left. open() sets the reply, pushes the list and waits for
 * its first load; reload() swaps the reply and loads again on the same screen. The tests then
 * compare the list's data, its cells and the logged requests. Each address fills a section of its
 * own, so the section number is the position in the list and the row is 0.
 */
#include <memory>
#include <string>
#include <vector>

#include "account/ProfileViewController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tests/account/AddressFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Keeps each report, a null one too, so the size tells whether the list reported at all and the
// entry tells what.
struct ReportedAddresses : AddressViewController_iPhoneDelegate {
    void didSelectAddressInfo(AddressListScreen&, const Value& addressInfo) override { reports.push_back(addressInfo); }
    std::vector<Value> reports;
};

class AddressListTest : public AddressFixture {
protected:
    // A network is reported as present by default, since an empty list shows a different text
    // without one; a test for that case sets the status to 0 before it opens the list.
    void SetUp() override {
        AddressFixture::SetUp();
        delegate->setNetworkStatus(2);
    }
    std::shared_ptr<AddressViewController_iPhone> open(const std::string& reply, const std::string& storeCode = "") {
        answer("member/fetch/address", reply);
        list = make<AddressViewController_iPhone>();
        list->setIsSelectionMode(true);
        list->setStoreCode(storeCode);
        list->setDelegate(reported);
        list->setHidesBottomBarWhenPushed(true);
        push(list);
        // A list that is not loading may also be one that has not begun, so the table must be
        // visible as well.
        EXPECT_TRUE(waitUntil([&] { return !list->isLoading() && !list->tableView()->isHidden(); }));
        settle();
        return list;
    }
    // Gives null when the table has no cell there or the cell is of another type.
    std::shared_ptr<AddressTableViewCell_iPhone> row(NSInteger section) {
        return std::dynamic_pointer_cast<AddressTableViewCell_iPhone>(
            list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section)));
    }
    // The request count is taken first, because isLoading() alone could be false before the new
    // load begins. A failed ASSERT here leaves only this helper, not the calling test.
    void reload(const std::string& reply) {
        const size_t before = standIn.requestsTo("member/fetch/address").size();
        answer("member/fetch/address", reply);
        list->loadData();
        ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo("member/fetch/address").size() > before && !list->isLoading(); }));
        settle();
    }

    std::shared_ptr<AddressViewController_iPhone> list;
    std::shared_ptr<ReportedAddresses> reported = std::make_shared<ReportedAddresses>();
};

TEST_F(AddressListTest, AddressesAreListedOnePerSectionWithTheirDefaultMarkAndTextHeight) {
    open(listReply(record(1, 2) + "," + record(2, 1, "Shanghai", "Shanghai")));
    EXPECT_EQ(standIn.requestsTo("member/fetch/address").at(0).parameterText, "member_id=4711&address_type=0");
    ASSERT_EQ(list->numberOfSectionsInTableView(*list->tableView()), 2);
    EXPECT_EQ(row(0)->defaultButton()->titleForState(UIControlStateNormal).value_or(""), localized("DefaultAddress"));
    EXPECT_EQ(row(1)->defaultButton()->titleForState(UIControlStateNormal).value_or(""), localized("SetDefault"));
    EXPECT_EQ(row(0)->addressLabel()->text(), "JiangsuSuzhouGusu8 Canal Rd");
    EXPECT_EQ(row(1)->addressLabel()->text(), "ShanghaiGusu8 Canal Rd") << "a municipality is named once";
    EXPECT_EQ(row(0)->consigneeLabel()->text(), localized("Consignee") + ": Ann");
    const SavedScreen shot(driver.savePNG("account_addresses"));
    ASSERT_TRUE(shot.loaded());
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // Both areas have the same size and left edge; the second lies 104 points lower, at the next
    // address's mark.
    EXPECT_GT(shot.count(CGRectMake(15, 82, 20, 20), red), 40) << "the default's mark is filled";
    EXPECT_EQ(shot.count(CGRectMake(15, 186, 20, 20), red), 0) << "the other's is not";
    // The height is the text's height plus 76, with 20 as the least for the text: 20 + 76 = 96.
    EXPECT_EQ(AddressTableViewCell_iPhone::cellHeightForData(Value::dictionary({{"detail", Value("x")}})), 96)
        << "one short line counts as 20";
    // Two words of 40 wide letters do not fit on one line, which makes the text wrap.
    const Value longAddress = Value::dictionary({{"city", Value("Suzhou")},
                                                 {"detail", Value(std::string(40, 'w') + " " + std::string(40, 'w'))}});
    const CGFloat tall = AddressTableViewCell_iPhone::cellHeightForData(longAddress);
    EXPECT_GT(tall, 96);
    const auto cell = row(0);
    // The label gets its final frame only at layout, so that has to run before its height is
    // compared with the calculated one.
    cell->setAddressInfo(longAddress);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->addressLabel()->frame().size.height + 76, tall) << "the row is as tall as its wrapped address";
}

// A store code changes address_type from 0 to 2 and is sent along. It must also reach the editor,
// which behaves differently for a store's area.
TEST_F(AddressListTest, AStoreCodeListsThatStoresAddressesAndTheEditorTakesIt) {
    open(listReply(record(1, 2)), "S-21");
    EXPECT_EQ(standIn.requestsTo("member/fetch/address").at(0).parameterText, "member_id=4711&address_type=2&store_code=S-21");
    list->editButtonAction(*row(0)->editButton());
    settle();
    const auto editor = topAs<ManageAddressViewController_iPhone>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isEditMode());
    EXPECT_EQ(editor->storeCode(), "S-21");
    EXPECT_EQ(editor->addressInfo()["member_address_id"].integerValue(), 1);
}

// Text, an object, an empty list, a missing entry and a list without any records all end as one
// section with no rows. A reply with another code than 200 is different: it shows its message and
// leaves the loaded rows alone.
TEST_F(AddressListTest, RepliesWithoutAUsableListShowTheEmptyStateAndARefusalKeepsTheRows) {
    for (const char* reply : {R"({"code":200,"address":"none"})", R"({"code":200,"address":{"a":1}})",
                              R"({"code":200,"address":[]})", R"({"code":200})", R"({"code":200,"address":[7,null]})"}) {
        SCOPED_TRACE(reply);
        open(reply);
        EXPECT_EQ(list->dataSource().count(), 0u);
        EXPECT_EQ(list->numberOfSectionsInTableView(*list->tableView()), 1);
        EXPECT_EQ(list->numberOfRowsInSection(*list->tableView(), 0), 0);
        EXPECT_TRUE(driver.findText(localized("TitleForMaillingAddressIsEmpty")));
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
    open(listReply(record(1, 2)));
    reload(R"({"code":500,"message":"Busy"})");
    EXPECT_EQ(tipText(), "Busy");
    EXPECT_EQ(list->dataSource().count(), 1u);

    standIn.clearRequests();
    // The second call comes while the first load is still running and must be dropped.
    list->loadData();
    list->loadData();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    EXPECT_EQ(standIn.requestsTo("member/fetch/address").size(), 1u) << "a load while one runs starts nothing";
}

TEST_F(AddressListTest, WithoutANetworkAnEmptyListOffersAReload) {
    delegate->setNetworkStatus(0);
    open(R"({"code":200,"address":[]})");
    EXPECT_TRUE(driver.findText(localized("NoNetworkTip")));
    // The good reply has to be in place before the tap, which sends the request at once.
    answer("member/fetch/address", listReply(record(1, 2)));
    ASSERT_TRUE(driver.tapText(localized("Reload")));
    ASSERT_TRUE(waitUntil([&] { return list->dataSource().count() == 1; }));
}

TEST_F(AddressListTest, ATapMakesAnAddressTheDefaultUnlessItAlreadyIs) {
    answer("member/set/address", R"({"code":200})");
    open(listReply(record(1, 2) + "," + record(2, 1)));
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(0, 0));
    // Pending work is run to its end first, so that a request sent late would still be counted.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/set/address").empty()) << "the default is not set again";

    // The request names both the new default, 2, and the old one, 1. Once it succeeds the two
    // marks change places in the list's data: 2 becomes 1 and 1 becomes 2.
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(0, 1));
    ASSERT_TRUE(waitUntil([&] { return list->dataSource()[1]["is_default"].integerValue() == 2; }));
    EXPECT_EQ(standIn.requestsTo("member/set/address").at(0).parameterText,
              "member_id=4711&member_address_id=2&default_address_id=1");
    EXPECT_EQ(list->dataSource()[0]["is_default"].integerValue(), 1);
    EXPECT_EQ(row(1)->defaultButton()->titleForState(UIControlStateNormal).value_or(""), localized("DefaultAddress"));

    standIn.clearRequests();
    // With no address marked, there is no old default to name, and its parameter is sent empty.
    reload(listReply(record(1, 1) + "," + record(2, 1)));
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(waitForRequests("member/set/address"));
    EXPECT_EQ(standIn.requestsTo("member/set/address").at(0).parameterText,
              "member_id=4711&member_address_id=1&default_address_id=");
}

// The list changes between the question and the answer, so the delete must go by the address's id
// and not by its position. Section 1 held address 2 when asked; after either refresh it holds
// address 3, which must survive.
TEST_F(AddressListTest, ADeleteConfirmedAfterARefreshDeletesTheAddressAskedAboutOrNothing) {
    answer("member/delete/address", R"({"code":200})");
    struct Case {
        const char* name;
        std::string listAfterRefresh;
        size_t deletes;
    } cases[] = {
        {"moved up", listReply(record(2, 1) + "," + record(3, 1)), 1},
        {"gone", listReply(record(1, 2) + "," + record(3, 1)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        open(listReply(record(1, 2) + "," + record(2, 1) + "," + record(3, 1)));
        ASSERT_TRUE(driver.tap(row(1)->deleteButton()));
        driver.pump(0.5);
        const auto alert = driver.find<AlertView_iPhone>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), localized("ConfirmToDelete"));
        reload(c.listAfterRefresh);
        // The search is limited to the alert, so a like-named text elsewhere on the screen is not
        // tapped.
        ASSERT_TRUE(driver.tap(ViewQuery::text(localized("Confirm")).within(driver.find<AlertView_iPhone>())));
        ASSERT_TRUE(driver.runUntilQuiet());
        const auto deletes = standIn.requestsTo("member/delete/address");
        ASSERT_EQ(deletes.size(), c.deletes);
        if (c.deletes) {
            EXPECT_EQ(deletes.at(0).parameterText, "member_id=4711&member_address_id=2");
            // One fetch from opening, one from the refresh and one after the delete make 3.
            EXPECT_EQ(standIn.requestsTo("member/fetch/address").size(), 3u) << "the list is loaded again";
        }
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(AddressListTest, LeavingAsAChooserReportsTheDefaultOrNil) {
    open(listReply(record(1, 1) + "," + record(2, 2)));
    list->backButtonAction(nullptr);
    settle();
    ASSERT_EQ(reported->reports.size(), 1u);
    EXPECT_EQ(reported->reports[0]["member_address_id"].integerValue(), 2);
    EXPECT_NE(top(), list);

    open(listReply(record(1, 1)));
    list->backButtonAction(nullptr);
    settle();
    ASSERT_EQ(reported->reports.size(), 2u);
    EXPECT_FALSE(reported->reports[1]) << "no default: nil";

    // open() turns selection mode on, so it is switched off afterwards. The count stays at 2 from
    // the two lists before, as all three share one recorder.
    open(listReply(record(1, 2)));
    list->setIsSelectionMode(false);
    list->backButtonAction(nullptr);
    EXPECT_EQ(reported->reports.size(), 2u) << "outside selection mode nothing is reported";
}

TEST_F(AddressListTest, AnAddOrEditReloadsTheListWhenItShowsAgainNotBefore) {
    open(listReply(record(1, 2)));
    ASSERT_TRUE(driver.tapText(localized("Add")));
    settle();
    const auto editor = topAs<ManageAddressViewController_iPhone>();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isEditMode());
    // The callback is called by hand while the editor still covers the list. It may only note that
    // a refresh is due; the second fetch comes when the pop shows the list again, and the note is
    // then cleared.
    list->manageAddressViewControllerDidAddAddress(*editor);
    driver.runUntilQuiet();
    EXPECT_EQ(standIn.requestsTo("member/fetch/address").size(), 1u);
    homeStack()->popViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo("member/fetch/address").size() == 2 && !list->isLoading(); }));
    settle();
    EXPECT_FALSE(list->isNeedRefresh());
}

TEST_F(AddressListTest, TheProfileOpensTheChooserAndShowsWhatItReports) {
    answer("member/fetch/address", listReply(record(1, 1)));
    // The test keeps its own handle on the dictionary it gives the profile, so the last checks can
    // see the profile empty it.
    const Value address = Value::mutableDictionary({{"province", Value("Jiangsu")}, {"city", Value("Suzhou")},
                                                    {"area", Value("Gusu")}, {"detail", Value("8 Canal Rd")}});
    const auto profile = make<ProfileViewController_iPhone>();
    profile->setMemberData(Value::mutableDictionary());
    profile->setProfileData(Value::mutableDictionary());
    profile->setAuthData(Value::mutableDictionary());
    profile->setAddressData(address);
    push(profile);
    profile->didSelectRowAtIndexPath(*profile->tableView(), NSIndexPath::indexPathForRow(1, 1));
    settle();
    // The list was made by the profile, not by open(), so it is taken from the stack and its load
    // has to be waited for here.
    list = topAs<AddressViewController_iPhone>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isSelectionMode());
    EXPECT_EQ(list->delegate(), profile);
    ASSERT_TRUE(waitUntil([&] { return list->dataSource().count() == 1; }));
    // The one record is not a default, so the list reports null, and the profile must clear the
    // address it showed.
    list->backButtonAction(nullptr);
    settle();
    EXPECT_TRUE(profile->isNeedRefresh());
    EXPECT_EQ(address["province"].stringValue(), "") << "no default address empties the row";
    EXPECT_EQ(address["detail"].stringValue(), "");
}

}  // namespace
