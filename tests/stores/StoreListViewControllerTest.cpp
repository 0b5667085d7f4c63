#include "stores/StoreListViewController_iPhone.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "stores/StoreListView_iPhone.h"
#include "tests/core/BaseScreenFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ServiceStandIn.h"

namespace {

// What the chooser reported.
class ChooserListener : public StoreListViewController_iPhoneDelegate {
public:
    // Appends each report, so that a test can tell no pick, one pick and a double one apart.
    void didSelectStoreWithInfo(StoreListViewController_iPhone&, const Value& storeInfo) override { picked.push_back(storeInfo); }
    std::vector<Value> picked;
};

std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

// Seven stores, named "Store 1" … "Store 7".
Value sevenStores() {
    Value stores = Value::mutableArray();
    for (int i = 1; i <= 7; ++i)
        stores.addObject(Value::dictionary({{"mall_id", Value("S-" + std::to_string(i))},
                                            {"name", Value("Store " + std::to_string(i))}}));
    return stores;
}

// The chooser pushed on a tab of the app's shell against the service stand-in.
class StoreListViewControllerTest : public BaseScreenFixture {
protected:
    void SetUp() override {
        BaseScreenFixture::SetUp();
        standIn.start();
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        root = make<BaseViewController_iPhone>();
        shell = showShell({root});
    }
    void TearDown() override {
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        standIn.stop();
        BaseScreenFixture::TearDown();
    }

    void serve(const std::string& json) {
        // The handler runs after serve() has returned, so it holds its own copy of the text. A
        // later serve() in the same test takes over for the next open().
        standIn.on("mall/list", [json](const StandInRequest&) { return Reply::json(json); });
    }
    // Builds a good reply with one hot store, "Riverside", and one store per city: "长沙" gets the
    // id "M-长沙" and the name "In 长沙". Each city claims is_expand 1, which the folding test needs.
    // Names go into the JSON unescaped, so they must hold no quotes or backslashes.
    std::string cities(const std::vector<std::string>& names) const {
        std::string groups;
        for (const auto& name : names) {
            if (!groups.empty()) groups += ",";
            groups += R"({"city_name":")" + name + R"(","is_expand":1,"malles":[{"mall_id":"M-)" + name +
                      R"(","name":"In )" + name + R"("}]})";
        }
        return R"({"code":200,"hotmalles":[{"mall_id":"H-1","name":"Riverside"}],"mallgroups":[)" + groups + "]}";
    }
    // The chooser pushed and its list loaded.
    std::shared_ptr<StoreListViewController_iPhone> open() {
        chooser = make<StoreListViewController_iPhone>();
        chooser->setDelegate(listener);
        chooser->setHidesBottomBarWhenPushed(true);
        stackOf(shell, 0)->pushViewController(chooser, false);
        driver.runUntilIdle();
        // Loading ends in one of two ways: the table appears, or a tip tells what went wrong. A
        // tip left from an earlier open() would end this wait at once. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(driver.runUntil([&] { return !chooser->tableView()->isHidden() || !tipText().empty(); }));
        driver.pump(1);
        return chooser;
    }
    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }
    std::vector<std::string> stripTitles() const {
        std::vector<std::string> titles;
        for (const auto& view : chooser->indexView()->subviews()) {
            if (const auto button = std::dynamic_pointer_cast<UIButton>(view))
                titles.push_back(button->titleForState(UIControlStateNormal).value_or(""));
        }
        return titles;
    }
    // Gives null when no button has the tag, as for 1, the hot stores.
    std::shared_ptr<UIButton> stripButton(NSInteger tag) const {
        for (const auto& view : chooser->indexView()->subviews()) {
            const auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (button && button->tag() == tag) return button;
        }
        return nullptr;
    }
    // Taps the middle of the button, which must exist. The letter at index n of titleIndexList has
    // the tag n + 2.
    bool tapStrip(NSInteger tag) {
        const CGRect frame = SavedScreen::frameOf(stripButton(tag));
        return driver.tapAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    }
    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

    ServiceStandIn standIn;
    std::shared_ptr<BaseViewController_iPhone> root;
    std::shared_ptr<UITabbarController_iPhone> shell;
    std::shared_ptr<StoreListViewController_iPhone> chooser;
    std::shared_ptr<ChooserListener> listener = std::make_shared<ChooserListener>();
};

TEST_F(StoreListViewControllerTest, CitiesAreFiledUnderTheirLettersWithHashAfterZ) {
    // 长沙 and 重庆 are read "chang" and "chong" here, so both belong under C, although their first
    // characters have other readings that begin with Z. İzmir must not open a letter I.
    serve(cities({"厦门", "长沙", "abc", "(x)", "1号", "重庆", "İzmir", "珠海"}));
    open();
    EXPECT_EQ(standIn.requestsTo("mall/list").at(0).body, "") << "the list is asked for without parameters";
    EXPECT_EQ(chooser->titleIndexList(), (std::vector<std::string>{"A", "C", "X", "Z", "#"}));
    const Value& groups = chooser->dataSource();
    ASSERT_EQ(groups.count(), 5u);
    EXPECT_EQ(groups[1][0]["city_name"].stringValue(), "长沙");
    EXPECT_EQ(groups[1][1]["city_name"].stringValue(), "重庆");
    EXPECT_EQ(groups[2][0]["city_name"].stringValue(), "厦门");
    EXPECT_EQ(groups[4][0]["city_name"].stringValue(), "1号");
    EXPECT_EQ(stripTitles(), (std::vector<std::string>{localized("LocateCity"), "A", "C", "X", "Z", "#"}));
    // Five letters, plus the located store and the hot stores.
    EXPECT_EQ(chooser->tableView()->numberOfSections(), 7);
    EXPECT_EQ(chooser->title(), localized("ChooseStores"));
}

TEST_F(StoreListViewControllerTest, CitiesStartFoldedAndARowTapShowsOrHidesTheirStores) {
    serve(cities({"长沙", "重庆"}));
    open();
    const auto table = chooser->tableView();
    // Both cities fall under C, the first letter and so section 2, and each takes one row while
    // folded.
    EXPECT_EQ(table->numberOfRowsInSection(2), 2) << "the service's is_expand is not taken";
    // NSIndexPath takes the row first, then the section: this is 重庆, the second row under C. Its
    // stores open as one extra row right below it, at row 2.
    chooser->didSelectRowAtIndexPath(*table, NSIndexPath(1, 2));
    EXPECT_EQ(table->numberOfRowsInSection(2), 3);
    EXPECT_EQ(chooser->cellDataForIndexPath(NSIndexPath(2, 2))[0]["name"].stringValue(), "In 重庆");
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(2, 2)).size.height, 46);
    // A row or a section past the end yields an empty value.
    EXPECT_FALSE(chooser->cellDataForIndexPath(NSIndexPath(3, 2)));
    EXPECT_FALSE(chooser->cellDataForIndexPath(NSIndexPath(0, 9)));
    chooser->didSelectRowAtIndexPath(*table, NSIndexPath(1, 2));
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    // Through a real tap on the city's row.
    driver.pump(0.1);
    // 长沙 is row 0, so its stores appear at row 1 and push 重庆 down to row 2.
    ASSERT_TRUE(driver.tapText("长沙"));
    EXPECT_EQ(table->numberOfRowsInSection(2), 3);
    EXPECT_EQ(chooser->cellDataForIndexPath(NSIndexPath(1, 2))[0]["mall_id"].stringValue(), "M-长沙");
}

TEST_F(StoreListViewControllerTest, GridHeightsAndSevenHotStores) {
    struct Case {
        size_t stores;
        CGFloat height;
    };
    // Stores stand three to a line. The first line makes 46 and each further one adds 38, so seven
    // stores need three lines: 46 + 2 * 38 = 122. No stores give 0, without any margin.
    for (const Case c : {Case{0, 0}, Case{1, 46}, Case{3, 46}, Case{4, 84}, Case{7, 122}}) {
        Value list = Value::mutableArray();
        for (size_t i = 0; i < c.stores; ++i) list.addObject(Value::dictionary({{"mall_id", Value("x")}}));
        EXPECT_EQ(StoreListView_iPhone::cellHeightForStoreList(list), c.height) << c.stores;
    }
    EXPECT_EQ(StoreListView_iPhone::cellHeightForStoreList(Value("not a list")), 0);
    serve(R"({"code":200,"hotmalles":)" + sevenStores().JSONString() + R"(,"mallgroups":[]})");
    open();
    EXPECT_EQ(chooser->tableView()->rectForRowAtIndexPath(NSIndexPath(0, 1)).size.height, 122);
    EXPECT_TRUE(chooser->titleIndexList().empty());
}

TEST_F(StoreListViewControllerTest, APickGoesToTheDelegateOnlyWithAStoreId) {
    serve(cities({"长沙"}));
    open();
    // With no nearest store known, the located row shows this text. It has no store id behind it,
    // so the tap must report nothing.
    ASSERT_TRUE(driver.tapText(localized("LocatingFaild")));
    EXPECT_TRUE(listener->picked.empty());
    ASSERT_TRUE(driver.tapText("Riverside"));
    ASSERT_EQ(listener->picked.size(), 1u);
    EXPECT_EQ(listener->picked[0]["mall_id"].stringValue(), "H-1");
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), chooser) << "the chooser never closes itself";
}

TEST_F(StoreListViewControllerTest, TheNearestStoreFoundWhileOpenFillsTheLocatedRow) {
    serve(cities({"长沙"}));
    open();
    // No nearest store is saved yet, so the chooser has location switched on and watches the
    // defaults for one to appear.
    EXPECT_TRUE(chooser->isObservingDefaults());
    EXPECT_TRUE(delegate->locationEnabled());
    // A change under another key must not be taken for the awaited store and end the watch.
    defaults()->setObject(Value(1), "unrelated_key");
    EXPECT_TRUE(chooser->isObservingDefaults());
    defaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value("N-1")}, {"name", Value("Nearby Mall")}}),
                                    "nearest_store");
    driver.runUntilIdle();
    // The watch ends with the first store found.
    EXPECT_FALSE(chooser->isObservingDefaults());
    ASSERT_TRUE(driver.tapText("Nearby Mall"));
    ASSERT_EQ(listener->picked.size(), 1u);
    EXPECT_EQ(listener->picked[0]["mall_id"].stringValue(), "N-1");
}

TEST_F(StoreListViewControllerTest, AJumpShowsTheLetterForTwoSecondsAndASecondJumpStartsThemAgain) {
    // Eleven cities under eleven different letters: A, C, D, F, G, H, J, K, N, X and Z, with the
    // tags 2 to 12.
    serve(cities({"安庆", "长沙", "大连", "福州", "广州", "杭州", "济南", "昆明", "南京", "厦门", "郑州"}));
    open();
    const auto tip = chooser->tipLabel();
    ASSERT_TRUE(tapStrip(2 + 9));   // "X", the tenth letter
    EXPECT_FALSE(tip->isHidden());
    EXPECT_EQ(tip->text(), "X");
    EXPECT_TRUE(stripButton(11)->isSelected());
    // The second jump comes 1.5 seconds after the first. At 3.0 the first jump's two seconds are
    // long over, yet the letter must still show, because the second jump's end at 3.5. At 3.6 it
    // must be gone.
    driver.pump(1.5);
    ASSERT_TRUE(tapStrip(3));        // "C"
    EXPECT_EQ(tip->text(), "C");
    // C is the second letter, so the jump must bring the first row of section 3 to the top.
    EXPECT_EQ(chooser->tableView()->indexPathsForVisibleRows().front(), NSIndexPath(0, 3));
    EXPECT_TRUE(stripButton(3)->isSelected());
    EXPECT_FALSE(stripButton(11)->isSelected());
    driver.pump(1.5);
    EXPECT_FALSE(tip->isHidden()) << "the second jump's two seconds are not over";
    driver.pump(0.6);
    EXPECT_TRUE(tip->isHidden());

    // The located store: back to the top, no letter.
    ASSERT_TRUE(tapStrip(0));
    EXPECT_TRUE(tip->isHidden());
    EXPECT_EQ(chooser->tableView()->contentOffset().y, 0);
    EXPECT_TRUE(stripButton(0)->isSelected());

    // Scrolling marks the letter of the first row in view; the hot stores have none.
    const auto table = chooser->tableView();
    // Section 5 is the letter F. Moving the offset from code must mark the strip just as a
    // finger's scrolling would.
    table->setContentOffset(CGPointMake(0, table->rectForRowAtIndexPath(NSIndexPath(0, 5)).origin.y));
    EXPECT_TRUE(stripButton(5)->isSelected());
    EXPECT_FALSE(stripButton(0)->isSelected());
    table->setContentOffset(CGPointMake(0, table->rectForRowAtIndexPath(NSIndexPath(0, 1)).origin.y));
    for (const auto& view : chooser->indexView()->subviews())
        EXPECT_FALSE(std::dynamic_pointer_cast<UIButton>(view)->isSelected());

    // A pan down the strip ends on the letter under the finger.
    const CGRect from = SavedScreen::frameOf(stripButton(2));
    const CGRect to = SavedScreen::frameOf(stripButton(6));
    ASSERT_TRUE(driver.dragTouch(CGPointMake(CGRectGetMidX(from), CGRectGetMidY(from)),
                                 CGPointMake(CGRectGetMidX(to), CGRectGetMidY(to))));
    EXPECT_TRUE(stripButton(6)->isSelected());
    // Tag 6 is index 4 in the title list, the letter G.
    EXPECT_EQ(tip->text(), chooser->titleIndexList()[4]);
}

TEST_F(StoreListViewControllerTest, BackAfterASignInWithoutStoreDiscardsThatSessionElseOnlyCloses) {
    serve(cities({"长沙"}));
    // The first round has the mark of an unfinished sign-in, the second has not. The second relies
    // on the first having used the mark up, and the domains are written anew each time because the
    // first round discards them.
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(1)}, {"access_token", Value("t")}}), "user");
        defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value("q")}}), "tencent");
        defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value("w")}}), "sina");
        defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value("x")}}), "wechat");
        if (pending) defaults()->setInteger(1, "should_clear_user_info");
        open();
        ASSERT_TRUE(chooser->backButtonAction(nullptr));
        driver.pump(1);
        EXPECT_EQ(stackOf(shell, 0)->topViewController(), root);
        // With the mark set these three must be gone; without it they must still be there. The
        // wechat domain stays in both rounds.
        for (const char* domain : {"user", "tencent", "sina"})
            EXPECT_EQ(defaults()->persistentDomainForName(domain).isDictionary(), !pending) << domain;
        EXPECT_TRUE(defaults()->persistentDomainForName("wechat").isDictionary());
        EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
    }
}

TEST_F(StoreListViewControllerTest, ARefusedOrOddListShowsNoCrashAndNoTable) {
    // The refusal is in the body's code, while the reply itself arrives normally. Its message must
    // become the tip.
    serve(R"({"code":500,"message":"Service busy"})");
    open();
    EXPECT_EQ(tipText(), "Service busy");
    EXPECT_TRUE(chooser->tableView()->isHidden());
    EXPECT_TRUE(chooser->indexView()->isHidden());
    stackOf(shell, 0)->popViewControllerAnimated(false);
    // Clears "Service busy"; otherwise the next open() would take the old tip for the end of its
    // own loading.
    TipsHUD_iPhone::resetForTesting();

    // Wrong types at each level: a text for the hot stores, a number and a null among the cities,
    // a number as a name and a text as a store list. Only the two dictionaries survive, and both
    // are filed under "#".
    serve(R"({"code":200,"hotmalles":"none","mallgroups":[7,null,{"city_name":12,"malles":"x"},{"malles":[{"name":3}]}]})");
    open();
    EXPECT_FALSE(chooser->tableView()->isHidden());
    EXPECT_EQ(chooser->titleIndexList(), (std::vector<std::string>{"#"}));
    EXPECT_EQ(chooser->dataSource()[0].count(), 2u);
    // The city still opens and gains its extra row, but with no usable store list that row has no
    // height.
    chooser->didSelectRowAtIndexPath(*chooser->tableView(), NSIndexPath(0, 2));
    EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(2), 3);
    EXPECT_EQ(chooser->tableView()->rectForRowAtIndexPath(NSIndexPath(1, 2)).size.height, 0) << "no stores, no grid";
    driver.savePNG("store-chooser-odd");
}

TEST_F(StoreListViewControllerTest, TheChooserAsItLooks) {
    // Saved before the chooser opens, so it has its located store from the start and does not
    // watch the defaults.
    defaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value("N-1")}, {"name", Value("Nearby Mall")}}),
                                    "nearest_store");
    serve(R"({"code":200,"hotmalles":)" + sevenStores().JSONString() +
          R"(,"mallgroups":[{"city_name":"长沙","malles":[{"mall_id":"C-1","name":"Wuyi Square"}]},{"city_name":"厦门","malles":[]}]})");
    open();
    EXPECT_FALSE(chooser->isObservingDefaults());
    const SavedScreen screen(driver.savePNG("store-chooser"));
    ASSERT_TRUE(screen.loaded());
    EXPECT_EQ(SavedScreen::frameOf(chooser->tableView()).size.width, 292);
    auto grids = driver.findAll<StoreListView_iPhone>(chooser->tableView());
    ASSERT_GE(grids.size(), 2u);
    // The order of the search result is not relied on. Sorted from top to bottom, the located
    // store's grid comes first and the hot stores' second.
    std::sort(grids.begin(), grids.end(), [](const auto& a, const auto& b) {
        return SavedScreen::frameOf(a).origin.y < SavedScreen::frameOf(b).origin.y;
    });
    const auto hot = grids[1];
    ASSERT_EQ(hot->buttons().size(), 7u);
    for (size_t i = 0; i < 3; ++i) {
        const CGRect frame = hot->buttons()[i]->frame();
        // Buttons are 87 wide with gaps of 8, so each starts 95 after the one before: 8, 103, 198.
        EXPECT_EQ(frame.origin.x, (std::vector<CGFloat>{8, 103, 198})[i]);
        EXPECT_EQ(frame.size, CGSizeMake(87, 30));
    }
    // The fourth button opens the second line: 8 above the first line, 30 for its height and 8
    // between give 46.
    EXPECT_EQ(hot->buttons()[3]->frame().origin.y, 46);
    EXPECT_EQ(hot->buttons()[0]->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()),
              true);
    EXPECT_EQ(grids[0]->buttons()[0]->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::redTextColor()), true);

    const CGRect locate = SavedScreen::frameOf(stripButton(0));
    EXPECT_EQ(locate.size, CGSizeMake(28, 38));
    // The strip begins where the table, 292 wide, ends.
    EXPECT_EQ(locate.origin.x, 292);
    const CGRect strip = SavedScreen::frameOf(chooser->indexView());
    for (NSInteger k = 0; k < 2; ++k) {
        const CGRect letter = SavedScreen::frameOf(stripButton(2 + k));
        // The locate button takes the top 38, then each letter 22: the first letter starts at 38,
        // the second at 60.
        EXPECT_EQ(letter.origin.y - strip.origin.y, 38 + 22 * k);
        EXPECT_EQ(letter.size, CGSizeMake(28, 22));
    }
    // Red letters in the strip; the located store's red title in its grid; white store buttons.
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; };
    EXPECT_GT(screen.count(SavedScreen::frameOf(stripButton(2)), isRed), 10);
    EXPECT_GT(screen.count(SavedScreen::frameOf(grids[0]->buttons()[0]), isRed), 10);
    // Looks 3 in from the button's left edge at half height, to meet its background and not its
    // title.
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMinX(SavedScreen::frameOf(hot->buttons()[0])) + 3,
                                       CGRectGetMidY(SavedScreen::frameOf(hot->buttons()[0])))));
}

}  // namespace
