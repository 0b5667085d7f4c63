#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "goods/BrandGoodsListViewController_iPhone.h"
#include "goods/BrandViewController_iPhone.h"
#include "goods/FavoritesViewController_iPhone.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/BrandScreensFixture.h"

namespace {

// Used both for registering replies and for looking up the requests sent.
constexpr const char* kFavorites = "/v2.1/plumora/favorite/list";
constexpr const char* kCancel = "/v2.1/plumora/favorite/cancel";

// The page of the request out of total favourites, ten a page, the goods ids given in order.
std::string favoritesPage(int page, const std::vector<long long>& ids) {
    // Page numbers start at 0. With 11 ids, page 0 holds items 0 to 9 and has a next page because
    // 10 < 11. Page 1 starts at item 10, holds one, and has none because 20 is not below 11. A
    // page past the end comes back as an empty list.
    const size_t first = static_cast<size_t>(page) * 10;
    std::string goods = "[";
    for (size_t i = first; i < ids.size() && i < first + 10; ++i) {
        if (i > first) goods += ",";
        // All goods have a stock of 0, which the tile test relies on to show that removal does not
        // depend on stock. The index in the name counts through the whole list, not within the
        // page.
        goods += R"({"goods_id":)" + std::to_string(ids[i]) + R"(,"goods_name":"Scarf )" + std::to_string(i) +
                 R"(","sale_price":"99.00","total_stock":0})";
    }
    goods += "]";
    const bool hasNext = first + 10 < ids.size();
    return R"({"code":200,"goodses":)" + goods + R"(,"pagination":{"page_index":)" + std::to_string(page) +
           R"(,"has_next":)" + (hasNext ? "1" : "0") + "}}";
}

std::vector<long long> idsFrom(long long first, int count) {
    std::vector<long long> ids;
    for (int i = 0; i < count; ++i) ids.push_back(first + i);
    return ids;
}

class FavoritesTest : public BrandScreensFixture {
protected:
    // Signs in before any screen is made, since the requests carry the user id and token. The
    // eleven default ids are just enough for a second page, and they lie above the 32-bit range.
    void SetUp() override {
        BrandScreensFixture::SetUp();
        signIn(4294967297LL, "tok");
        answer(idsFrom(9000000000LL, 11));
    }
    // The handler holds the list through its own shared pointer, not through the fixture. A later
    // call registers a new handler with a new list, so a test can change what the server returns
    // between two appearances.
    void answer(const std::vector<long long>& ids) {
        favorites = std::make_shared<std::vector<long long>>(ids);
        const auto list = favorites;
        standIn.on(kFavorites, [list](const StandInRequest& request) {
            return Reply::json(favoritesPage(std::stoi(request.parameters["page_index"]), *list));
        });
    }
    // The reply is copied into the handler, so further removals get the same answer until another
    // one is registered.
    void answerRemoval(const StandInReply& reply) {
        standIn.on(kCancel, [reply](const StandInRequest&) { return reply; });
    }
    std::shared_ptr<FavoritesViewController_iPhone> show() {
        auto screen = ::make<FavoritesViewController_iPhone>();
        push(screen);
        return screen;
    }
    // Null when the table has no such cell or it is of another class. A row holds two tiles, a
    // left and a right one.
    std::shared_ptr<GoodsInfoTableViewCell_iPhone> row(const std::shared_ptr<FavoritesViewController_iPhone>& screen, NSInteger r) {
        return std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
    }
    // Taps the remove button of the first tile and answers the alert with the button.
    void removeFirst(const std::shared_ptr<FavoritesViewController_iPhone>& screen, const std::string& button) {
        ASSERT_TRUE(driver.tap(row(screen, 0)->leftGoodsView()->operationButton()));
        // Gives the alert time to appear before its text is looked for.
        driver.pump(0.5);
        ASSERT_TRUE(driver.findText(localized("ConfirmToCancelFavorites")));
        ASSERT_TRUE(pressAlert(button));
        driver.pump(0.5);
        settle();
    }
    bool pressAlert(const std::string& key) {
        const auto alert = driver.find<AlertView_iPhone>();
        // Searches inside the alert only, so a button with the same words elsewhere on screen is
        // not hit. With no alert the result is false and nothing is tapped.
        return alert && driver.tap(ViewQuery::text(localized(key)).within(std::static_pointer_cast<UIView>(alert)));
    }
    static std::string tip() { return TipsHUD_iPhone::sharedHUD()->tipsLabel()->text(); }

    std::shared_ptr<std::vector<long long>> favorites;
};

TEST_F(FavoritesTest, ElevenFavoritesComeAsTwoPagesOfTen) {
    const auto screen = show();
    ASSERT_EQ(standIn.requestsTo(kFavorites).size(), 1u);
    // Compares the whole parameter text, so order and page size count as well as the values.
    EXPECT_EQ(standIn.requestsTo(kFavorites)[0].parameterText, "user_id=4294967297&access_token=tok&page_index=0&page_size=10");
    EXPECT_EQ(screen->navigationItem()->title(), localized("Favorites"));
    EXPECT_EQ(screen->goodsList().count(), 10u);
    EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));

    // Ten goods fill less than three and a half screens: any scroll asks for the next page.
    screen->tableView()->setContentOffset(CGPointMake(0, 1));
    driver.runUntilIdle();
    settle();
    ASSERT_EQ(standIn.requestsTo(kFavorites).size(), 2u);
    EXPECT_EQ(standIn.requestsTo(kFavorites)[1].parameters["page_index"], "1");
    EXPECT_EQ(screen->goodsList().count(), 11u);
    // The second reply has no next page, so pulling for more is switched off and the footer takes
    // its place.
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
    ASSERT_TRUE(screen->tableView()->tableFooterView());
    EXPECT_DOUBLE_EQ(screen->tableView()->tableFooterView()->frame().size.height, BaseViewController_iPhone::kNoMoreViewHeight);

    // A failed page steps back and is asked for again.
    standIn.on(kFavorites, [](const StandInRequest&) { return Reply::json(R"({"code":500,"message":"Busy"})"); });
    // A refresh asks for the first page again. The refusal must leave the index at 0 and the
    // eleven goods already loaded in place.
    screen->refreshData();
    settle();
    EXPECT_EQ(tip(), "Busy");
    EXPECT_EQ(screen->pageIndex(), 0);
    EXPECT_EQ(screen->goodsList().count(), 11u) << "a failed first page keeps the list";
}

TEST_F(FavoritesTest, RemovalAsksFirstAndDropsTheFirstMatchingGoodsOnSuccessOnly) {
    struct Case {
        const char* name;
        const char* button;
        StandInReply reply;
        size_t left;
        const char* tip;   // the tip shown, nothing when empty
        int tipType;
    };
    // The cancelled case is given a reply that would succeed. If Cancel sent a request after all,
    // a record would disappear and the expected three would not be met.
    const Case cases[] = {
        {"cancelled", "Cancel", Reply::json(R"({"code":200,"message":"Removed"})"), 3, "", 0},
        {"removed", "Confirm", Reply::json(R"({"code":200,"message":"Removed"})"), 2, "Removed", TipsHUD_iPhone::kTipsTypeSuccess},
        {"refused", "Confirm", Reply::json(R"({"code":501,"message":"Not yours"})"), 3, "Not yours", TipsHUD_iPhone::kTipsTypeError},
        {"unreachable", "Confirm", Reply::closeConnection(), 3, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TipsHUD_iPhone::resetForTesting();
        // Requests add up over the whole test, so they are cleared for each case before one
        // removal is expected.
        standIn.clearRequests();
        // The same goods twice: a removal drops only its first record.
        answer({9000000001LL, 9000000002LL, 9000000001LL});
        answerRemoval(c.reply);
        const auto screen = show();
        removeFirst(screen, c.button);
        const auto sent = standIn.requestsTo(kCancel);
        // The string object makes this a comparison of text. Two char pointers would be compared
        // by address.
        if (std::string(c.button) == "Cancel") {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].parameterText, "user_id=4294967297&access_token=tok&goods_id=9000000001");
        }
        ASSERT_EQ(screen->goodsList().count(), c.left);
        // From the ids ending in 1, 2, 1 only the first goes, which leaves 2, 1. Removing all
        // matches would leave a single record, and removing the last one would leave 1, 2.
        if (c.left == 2) {
            EXPECT_EQ(screen->goodsList()[0]["goods_id"].longLongValue(), 9000000002LL);
            EXPECT_EQ(screen->goodsList()[1]["goods_id"].longLongValue(), 9000000001LL);
        }
        // Tests the first character, so the cases with an empty tip skip these checks.
        if (*c.tip) {
            EXPECT_EQ(tip(), c.tip);
            const auto icon = TipsHUD_iPhone::sharedHUD()->iconImageView();
            const auto expected = UIImage::imageNamed(TipsHUD_iPhone::iconNameForType(c.tipType));
            ASSERT_TRUE(icon && icon->image() && expected);
            // Compares the pixels, so it does not matter whether both are the same image object.
            EXPECT_EQ(icon->image()->bgraPixels(), expected->bgraPixels()) << "the tip's icon";
        }
        driver.pump(3);
        EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->superview());
        EXPECT_TRUE(touchesFree());
        // At least two goods remain in each case, so the first row still has a right tile. The tap
        // opens another screen, which the pop to the root below takes away again.
        EXPECT_TRUE(driver.tap(row(screen, 0)->rightGoodsView()->goodsButton())) << "the list takes touches again";
        settle();
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(FavoritesTest, TheScreenGoingAwayEndsItsOwnWaitBoxOnly) {
    for (const bool anotherWaits : {false, true}) {
        SCOPED_TRACE(anotherWaits ? "another screen's wait shown since" : "its own wait");
        // The delay runs on the test clock, so the answer stays back until the pump after the
        // screen has gone.
        answer({9000000001LL});
        // Held until the screen has gone.
        standIn.on(kCancel, [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(1); });
        {
            // The screen is a local of this inner block, so the test's own reference ends with it.
            const auto screen = show();
            ASSERT_TRUE(driver.tap(row(screen, 0)->leftGoodsView()->operationButton()));
            driver.pump(0.5);
            ASSERT_TRUE(pressAlert("Confirm"));
            driver.pump(0.5);
            // The hold counts from the request's arrival on the test clock: it must have arrived
            // before the clock moves on, or the answer would wait for the client's time-out. The
            // request goes out from the main run loop, so the loop turns while it is waited for.
            ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
            ASSERT_TRUE(ProgressHUD_iPhone::sharedHUD()->superview());
            // Uses the same shared box that the removal is already showing. The late answer must
            // then leave it alone, because it now belongs to someone else.
            if (anotherWaits) ProgressHUD_iPhone::showWithTips("Paying");
            // The pop, the reset and the new controller together let go of the navigation stack
            // that held the screen, before its answer comes in.
            navigation->popToRootViewControllerAnimated(false);
            navigation.reset();
            driver.showController(::make<BaseViewController_iPhone>());
        }
        driver.pump(1);
        settle();
        // The box may still be up only in the second round, where another wait was shown over the
        // first.
        EXPECT_EQ(ProgressHUD_iPhone::sharedHUD()->superview() != nullptr, anotherWaits);
        // Closes the box left by the second round, so that touches are free at the end of both.
        ProgressHUD_iPhone::dismissSharedHUD();
        driver.pump(1);
        EXPECT_TRUE(touchesFree());
    }
}

TEST_F(FavoritesTest, AnEmptyListInvitesToLookAroundOrOfflineToReload) {
    struct Case {
        NSInteger network;
        const char* text;
        const char* button;
    };
    const Case cases[] = {{2, "NoFavoritesYet", "LookAround"}, {0, "NoNetworkTip", "Reload"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        answer({9000000001LL});
        answerRemoval(Reply::json(R"({"code":200,"message":"Removed"})"));
        delegate->setNetworkStatus(2);
        const auto screen = show();
        delegate->setNetworkStatus(c.network);
        removeFirst(screen, "Confirm");
        EXPECT_EQ(screen->goodsList().count(), 0u);
        ASSERT_TRUE(driver.findText(localized(c.text)));
        ASSERT_TRUE(driver.findText(localized(c.button)));
        EXPECT_FALSE(driver.findText(localized("NoMoreData")));
        // Only the online case has the picture to check. The pump lets the removal's tip go away
        // first, so it does not cover the heart.
        if (c.network) {
            driver.pump(3);
            const std::string path = driver.savePNG("favorites-empty");
            SavedScreen shot(path);
            // The grey heart above the words.
            const CGRect label = SavedScreen::frameOf(driver.findText(localized(c.text)));
            // The area ends 20 points above the label and is 100 wide around x = 160. Equal red
            // and blue between 150 and 200 picks out the mid grey and passes over white and dark
            // pixels.
            EXPECT_GT(shot.count(CGRectMake(110, label.origin.y - 110, 100, 90), [](const Pixel& p) { return p.red > 150 && p.red < 200 && p.red == p.blue; }), 50);
        }
        // Counted just before the tap, so Reload has to add exactly one request.
        const size_t asked = standIn.requestsTo(kFavorites).size();
        if (!c.network) {
            ASSERT_TRUE(driver.tapText(localized("Reload")));
            settle();
            EXPECT_EQ(standIn.requestsTo(kFavorites).size(), asked + 1);
        }
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(FavoritesTest, LookAroundSelectsTheHomeTabAtItsRoot) {
    // The invitation to look around appears only on an empty list.
    answer({});
    auto shell = ::make<UITabbarController_iPhone>();
    shell->loadPageControllersWithConfig(Value());
    driver.showController(shell);
    const auto home = std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[shell->tabbarIndexHome()]);
    // The home tab is given a second screen, so the test can tell going to its root from merely
    // selecting the tab.
    home->pushViewController(::make<BaseViewController_iPhone>(), false);
    const NSUInteger mine = static_cast<NSUInteger>(shell->tabbarIndexMy());
    shell->setSelectedIndex(mine);
    // From here the fixture's navigation is the stack of this tab, and the checks on it below mean
    // the shell's own.
    navigation = std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[mine]);
    auto screen = ::make<FavoritesViewController_iPhone>();
    navigation->pushViewController(screen, false);
    settle();

    ASSERT_TRUE(driver.tapText(localized("LookAround")));
    driver.pump(1);
    EXPECT_EQ(shell->selectedIndex(), static_cast<NSUInteger>(shell->tabbarIndexHome()));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Both stacks are back at one screen: the favourites were popped from their tab and the extra
    // screen from home.
    EXPECT_EQ(home->viewControllers().size(), 1u);
    EXPECT_TRUE(touchesFree());
}

TEST_F(FavoritesTest, AFavoriteAddedElsewhereAppearsAtTheNextAppearance) {
    answer({9000000001LL});
    const auto screen = show();
    // Opens the goods' detail, which covers the list without removing it.
    ASSERT_TRUE(driver.tap(row(screen, 0)->leftGoodsView()->goodsButton()));
    settle();
    const auto detail = top<RecordingBrandGoodsDetail>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->goodsId, 9000000001LL);

    answer({9000000005LL, 9000000001LL});
    // Posted by hand in place of the change itself. The covered list must only note it, and the
    // request waits until the pop makes the screen appear again.
    NSNotificationCenter::defaultCenter().postNotificationName("userFavoritesDidChangeNotificationName");
    settle();
    EXPECT_EQ(standIn.requestsTo(kFavorites).size(), 1u) << "not while covered";
    navigation->popViewControllerAnimated(false);
    settle();
    ASSERT_EQ(standIn.requestsTo(kFavorites).size(), 2u);
    EXPECT_EQ(screen->goodsList().count(), 2u);
    EXPECT_FALSE(screen->needsRefresh());
    // Covers and uncovers the list once more without a new notification, so no third request may
    // follow.
    navigation->pushViewController(::make<BaseViewController_iPhone>(), false);
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(standIn.requestsTo(kFavorites).size(), 2u) << "only once per change";
}

TEST_F(FavoritesTest, TilesShowTheRemoveIconInsteadOfTheCart) {
    const auto screen = show();
    const auto cell = row(screen, 0);
    ASSERT_TRUE(cell);
    const auto remove = cell->leftGoodsView()->operationButton();
    EXPECT_TRUE(shows(remove, "icon_shopping_delete"));
    EXPECT_TRUE(remove->isEnabled()) << "goods without stock can be removed too";
    // The right tile's button has tag 1, its index in the list.
    EXPECT_EQ(cell->rightGoodsView()->operationButton()->tag(), 1);
    const std::string path = driver.savePNG("favorites");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    EXPECT_GT(shot.count(SavedScreen::frameOf(remove), isDarkTextPixel), 10) << "the dark bin";
    // The limits take in a strong red and leave out the dark bin and a white ground, so any red
    // pixel here would come from a cart icon.
    EXPECT_EQ(shot.count(SavedScreen::frameOf(remove), [](const Pixel& p) { return p.red > 200 && p.green < 110; }), 0)
        << "no red cart";
}

TEST_F(FavoritesTest, TheBackItemOfEachScreenGoesBackAScreen) {
    // The vector keeps all three screens alive for the whole loop, so the reference to their bar
    // items stays valid after the pop.
    const std::vector<std::shared_ptr<UIViewController>> screens = {
        ::make<FavoritesViewController_iPhone>(), ::make<BrandViewController_iPhone>(),
        ::make<BrandGoodsListViewController_iPhone>()};
    for (const auto& screen : screens) {
        push(screen);
        const auto& items = screen->navigationItem()->leftBarButtonItems();
        ASSERT_EQ(items.size(), 1u);
        // The tap goes to the item's custom view, the part of a bar item that is in the view tree
        // and can take a touch.
        ASSERT_TRUE(driver.tap(items[0]->customView()));
        driver.pump(1);
        EXPECT_EQ(navigation->topViewController(), root);
    }
}

}  // namespace
