/*
 * Opens the goods detail screen against a scripted server and checks when it asks goods/detail,
 * with which parameters, and what it shows while the load runs, succeeds, is refused or loses its
 * connection. A test usually sets the answer and the member first, opens the screen, waits on a
 * condition with waitUntil and then reads the recorded requests and the screen's state. The
 * sign-in state, the network status, the scripted answers and the recorded requests outlast a
 * single opening. Tests that open or load more than once therefore set or clear the ones they
 * depend on.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "app/AppDelegate.h"
#include "app/PageManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "common/PointerLoadingView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/goods/GoodsDetailFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

class GoodsDetailLoadingTest : public GoodsDetailFixture {};

// A goods is identified either by its id or by source id, source text and merchant id together. An
// incomplete triple must leave the screen waiting without a request. The complete cases compare
// the whole parameter text, so the order of the parameters counts as well as their values.
TEST_F(GoodsDetailLoadingTest, TheGoodsIsAskedForByIdOrWholeSourceTripleAndTheMemberOnlyWhenSignedIn) {
    struct Case {
        const char* name;
        std::function<void(GoodsDetailViewController_iPhone&)> setup;
        bool signedIn;
        const char* parameters;   // nullptr: nothing is asked
    } cases[] = {
        {"id, signed out", [](auto& s) { s.setGoodsId(12); }, false, "goods_id=12"},
        {"id, signed in", [](auto& s) { s.setGoodsId(12); }, true, "goods_id=12&user_id=4294967297&access_token=t0k3n"},
        {"source triple",
         [](auto& s) {
             s.setSourceId(5);
             s.setSource(Value("ht"));
             // 4294967297 is 2^32 + 1, so an id cut to 32 bits would arrive as 1 and fail the
             // comparison of the parameter text.
             s.setMerchantId(4294967297LL);
         },
         false, "source_id=5&source=ht&merchant_id=4294967297"},
        {"source without merchant",
         [](auto& s) {
             s.setSourceId(5);
             s.setSource(Value("ht"));
         },
         false, nullptr},
        {"merchant and id of a source without its text",
         [](auto& s) {
             // This case is signed in, which shows that a member does not make up for the missing
             // source text.
             s.setSourceId(5);
             s.setMerchantId(7);
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests left from the case before would break both the count of exactly one and the
        // check that nothing was asked.
        standIn.clearRequests();
        if (c.signedIn) {
            signInAs(4294967297LL);
        } else {
            // The delegate keeps the state of the case before: without this line the source
            // triple, which follows a signed-in case, would also send user_id and access_token.
            delegate->signedIn = false;
        }
        open(c.setup);
        if (!c.parameters) {
            // Looked at before the pump, so that nothing is on its way already; the empty list
            // after the pump then rules out a request begun a little later.
            EXPECT_FALSE(requestsPending());
            driver.pump(1);
            EXPECT_NE(screen->loadingView(), nullptr) << "the loading view stays";
            EXPECT_TRUE(standIn.requestsTo("goods/detail").empty());
            continue;
        }
        // The table stays hidden until a goods is shown, so its appearance means that the request
        // was both sent and answered.
        ASSERT_TRUE(waitUntil([this] { return !screen->goodsTableView()->isHidden(); }));
        const auto asked = standIn.requestsTo("goods/detail");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].parameterText, c.parameters);
        // The source triple sets no goods id, so there the 12 can only have come from the answered
        // record.
        EXPECT_EQ(screen->goodsId(), 12);
        settle();
    }
}

// A record handed over with setGoodsInfo takes the place of the server's answer. Its id is 77
// while the usual record has 12, so the id on the screen tells which of the two is shown.
TEST_F(GoodsDetailLoadingTest, AScannedRecordIsShownWithoutAskingEvenWhenRefreshed) {
    Value record = goodsRecord().mutableCopy();
    record.setObject(Value(77), "goods_id");
    openShown([&](auto& s) {
        s.setGoodsInfo(record);
        s.setStoreInfo(Value::dictionary({{"telephone", Value("021 555 1234")}}));
    });
    // Three refreshes, the first showing and the one after the login make the five area promotion
    // requests counted below: 1 + 3 + 1.
    for (int i = 0; i < 3; ++i) {
        screen->refreshData();
        settle();
    }
    // A login in the meantime shows the same record again: the store's telephone stays for the call.
    signInAs(4294967297LL);
    // Posted after the sign-in, so that the screen finds the new member when it reacts to the
    // notification.
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    settle();
    EXPECT_TRUE(standIn.requestsTo("goods/detail").empty());
    EXPECT_EQ(screen->goodsId(), 77);
    EXPECT_EQ(screen->storeDict()["telephone"].stringValue(), "021 555 1234");
    EXPECT_EQ(standIn.requestsTo("goods/area_promotion").size(), 5u) << "each showing asks for its area";
    EXPECT_EQ(screen->loadingView(), nullptr);
}

TEST_F(GoodsDetailLoadingTest, StockAndBannerComeFromTheSkusInOrder) {
    // The pictures are gathered in sku order. The first sku gives u1 and u2 and its repeated u1 is
    // dropped; the second adds u3 but neither the known u2 nor the empty address; the third adds
    // u4 and u5, and u6 is left out because five is the limit. The text among the skus and the
    // images that are no list add nothing.
    answerGoods(Value::JSONObjectWithData(R"({"goods_id": 12, "goods_name": "Socks", "source": "ht",
        "sku": [{"sku_num": -1, "images": ["u1", "u2", "u1"]},
                {"sku_num": 3, "images": ["u3", "u2", ""]},
                {"sku_num": "4", "images": ["u4", "u5", "u6"]},
                {"sku_num": 9223372036854775807},
                "not a sku",
                {"images": {"not": "a list"}}]})"));
    openShown();
    // The earlier skus already bring the sum above zero, so adding 9223372036854775807 would
    // overflow a signed 64-bit number; the sum is held at the maximum instead of wrapping to a
    // negative stock.
    EXPECT_EQ(screen->stock(), std::numeric_limits<int64_t>::max()) << "the sum stops at the largest stock";
    EXPECT_EQ(screen->bannerImageUrls(), (std::vector<std::string>{"u1", "u2", "u3", "u4", "u5"}));
    ASSERT_EQ(screen->bannerView()->dataSource().size(), 5u);
    EXPECT_EQ(screen->bannerView()->dataSource()[2]->imageUrl(), "u3");

    // A negative stock is left out of the sum: 3 + 4 gives 7, where counting the -1 would give 6.
    answerGoods(Value::JSONObjectWithData(R"({"goods_id": 12, "source": "ht",
        "sku": [{"sku_num": -1}, {"sku_num": 3}, {"sku_num": 4}]})"));
    openShown();
    EXPECT_EQ(screen->stock(), 7);
    EXPECT_TRUE(screen->bannerImageUrls().empty());
}

TEST_F(GoodsDetailLoadingTest, ARefreshWhileLoadingAsksNothingMore) {
    // The answer is held until the driver's clock has moved by 2, which leaves time to refresh
    // while the load is running.
    standIn.on("goods/detail", [text = Value::dictionary({{"code", Value(200)}, {"goods", goodsRecord()}}).JSONString()](
                                   const StandInRequest&) { return Reply::json(text).delayedOnClock(2); });
    open();
    // A held reply proves that the request has reached the server, so the two refreshes meet a
    // load that is really under way.
    ASSERT_TRUE(waitUntil([this] { return standIn.heldReplies() == 1; }));
    EXPECT_TRUE(screen->isLoading());
    screen->refreshData();
    screen->refreshData();
    // Moving the clock by 3 passes the delay of 2 and lets the held answer go.
    driver.pump(3);
    ASSERT_TRUE(waitUntil([this] { return !screen->goodsTableView()->isHidden(); }));
    EXPECT_EQ(standIn.requestsTo("goods/detail").size(), 1u);
    EXPECT_FALSE(screen->isLoading());
}

// A login while the goods is on its way as it is to nobody: that goods is not shown as the member's,
// and the login's own reload, which found the load running, is made once it has come.
TEST_F(GoodsDetailLoadingTest, ALoginWhileTheGoodsIsOnItsWayAsksItAgainForTheMember) {
    // The load has to begin signed out, because the login below must change the member between the
    // request and its answer.
    delegate->signedIn = false;
    standIn.on("goods/detail", [this](const StandInRequest& r) {
        Value goods = goodsRecord().mutableCopy();
        // The answer is chosen by the member header of the request itself, so the name on the
        // screen tells which of the two answers was kept.
        const bool member = r.header("x-http-member") == "4294967297";
        goods.setObject(Value(member ? "For the member" : "For nobody"), "goods_name");
        goods.setObject(Value(member ? 1 : 0), "is_favorited");
        const auto reply = Reply::json(Value::dictionary({{"code", Value(200)}, {"goods", goods}}).JSONString());
        // Only the answer for nobody is delayed; the member's comes at once, so a single pump of 2
        // is enough for both loads.
        return member ? reply : reply.delayedOnClock(2);
    });
    open();
    ASSERT_TRUE(waitUntil([this] { return standIn.heldReplies() == 1; }));
    signInAs(4294967297LL);
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    EXPECT_EQ(standIn.requestsTo("goods/detail").size(), 1u) << "the login's reload waits for the load running";

    driver.pump(2);
    // Both conditions are needed: the load may be idle for a moment before the second request is
    // made, and the second request is recorded before its answer has been handled.
    ASSERT_TRUE(waitUntil([this] { return standIn.requestsTo("goods/detail").size() == 2 && !screen->isLoading(); }));
    settle();
    const auto asked = standIn.requestsTo("goods/detail");
    // Signed out, the header is still sent and carries 0.
    EXPECT_EQ(asked[0].header("x-http-member"), "0");
    EXPECT_EQ(asked[1].header("x-http-member"), "4294967297");
    EXPECT_EQ(screen->goodsDict()["goods_name"].stringValue(), "For the member");
    EXPECT_TRUE(screen->goodsDict()["is_favorited"].boolValue());
}

TEST_F(GoodsDetailLoadingTest, RepliesWithoutAGoodsEndTheLoadingAndShowNothing) {
    // The last case swaps the usual types, with the code as text and the message as a number; the
    // load still counts as refused and the tip shows the number as text.
    struct Case {
        const char* name;
        std::string reply;
        std::string tip;
    } cases[] = {
        {"goods not a dictionary", R"({"code":200,"goods":[1,2]})", ""},
        {"goods empty", R"({"code":200,"goods":{}})", ""},
        {"refused", R"({"code":500,"message":"Goods withdrawn"})", "Goods withdrawn"},
        {"refused with a number for a message", R"({"code":"500","message":42})", "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        // The tip is shared by the whole application, so without the reset "Goods withdrawn" could
        // still be standing when the next case reads it.
        TipsHUD_iPhone::resetForTesting();
        standIn.on("goods/detail", [reply = c.reply](const StandInRequest&) { return Reply::json(reply); });
        open();
        ASSERT_TRUE(waitUntil([this] { return !screen->isLoading(); }));
        settle();
        EXPECT_EQ(screen->loadingView(), nullptr);
        EXPECT_TRUE(screen->goodsTableView()->isHidden());
        EXPECT_TRUE(standIn.requestsTo("goods/area_promotion").empty());
        // An empty tip means that the case makes no statement about tips, not that none may
        // appear.
        if (!c.tip.empty()) {
            EXPECT_EQ(tipText(), c.tip);
        }
        // Ignoring touches applies to the whole application, so a load that ended without lifting
        // it would leave every screen dead to taps.
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    }
}

TEST_F(GoodsDetailLoadingTest, WithoutANetworkAFailureShowsTheNoNetworkViewWhoseReloadAsksAgain) {
    // The connection is closed for both of the first two loads; only the network status differs
    // between them, so it alone decides whether the view appears.
    standIn.on("goods/detail", [](const StandInRequest&) { return Reply::closeConnection(); });
    delegate->setNetworkStatus(2);
    open();
    ASSERT_TRUE(waitUntil([this] { return !screen->isLoading(); }));
    settle();
    EXPECT_EQ(screen->view()->viewWithTag(GoodsDetailViewController_iPhone::kNoNetworkViewTag), nullptr)
        << "a failure while the network is there shows nothing";
    EXPECT_EQ(screen->loadingView(), nullptr);

    delegate->setNetworkStatus(0);
    screen->refreshData();
    ASSERT_TRUE(waitUntil([this] { return !screen->isLoading(); }));
    settle();
    const auto noNetwork = screen->view()->viewWithTag(GoodsDetailViewController_iPhone::kNoNetworkViewTag);
    ASSERT_NE(noNetwork, nullptr);
    EXPECT_TRUE(driver.isOnScreen(noNetwork));
    EXPECT_TRUE(CGRectEqualToRect(noNetwork->frame(), screen->view()->bounds()));
    const std::string shot = driver.savePNG("goods-detail-no-network");
    const SavedScreen saved(shot);
    ASSERT_TRUE(saved.loaded());
    // The reload button: grey, under the tip, across the middle of the screen.
    const auto reload = driver.findText(localized("Reload"));
    ASSERT_NE(reload, nullptr);
    const CGRect onScreen = driver.visibleRect(reload);
    EXPECT_NEAR(CGRectGetMidX(onScreen), 160, 1);
    // The colour is read 6 points inside the left edge, at half height, where the button's ground
    // shows rather than its centred title.
    EXPECT_TRUE(isColour(saved.at(CGRectGetMinX(onScreen) + 6, CGRectGetMidY(onScreen)), 0xEDEDED, 8));
    EXPECT_NE(driver.findText(localized("NoNetworkTip")), nullptr);

    // The good answer and the network status are restored before the tap, because the reload sends
    // its request straight away.
    answerGoods(goodsRecord());
    delegate->setNetworkStatus(2);
    ASSERT_TRUE(driver.tap(reload));
    ASSERT_TRUE(waitUntil([this] { return !screen->goodsTableView()->isHidden(); }));
    // Three requests in all: the failure with a network, the failure without one and the reload.
    EXPECT_EQ(standIn.requestsTo("goods/detail").size(), 3u);
    EXPECT_EQ(screen->view()->viewWithTag(GoodsDetailViewController_iPhone::kNoNetworkViewTag), nullptr);
}

TEST_F(GoodsDetailLoadingTest, TheRoutersGoodLinkAndTheBaseScreensScanReachTheRealScreen) {
    // A plain base screen becomes the root here, so the detail screen has to be pushed by the
    // router and not by the fixture's open.
    root = make<BaseViewController_iPhone>();
    shell = showAppShell({root});
    PageManager::sharedManager()->processSpecialLinkWithInfo(
        Value::dictionary({{"type", Value("good")}, {"goods_id", Value("12")}, {"source", Value("ht")}}));
    driver.runUntilIdle();
    const auto linked = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->hidesBottomBarWhenPushed());
    EXPECT_EQ(linked->source(), "ht");
    ASSERT_TRUE(waitUntil([&] { return !linked->goodsTableView()->isHidden(); }));
    EXPECT_EQ(standIn.requestsTo("goods/detail").back().parameters["goods_id"], "12");
    settle();

    standIn.on("goods/scan_buy", [text = Value::dictionary({{"code", Value(200)}, {"goods", goodsRecord()},
                                                            {"store_info", Value::dictionary({{"telephone", Value("1")}})}})
                                             .JSONString()](const StandInRequest&) { return Reply::json(text); });
    // The linked screen has asked goods/detail for itself; clearing that lets the last check speak
    // for the scanned screen alone.
    standIn.clearRequests();
    auto scanner = make<RecordingScanner>();
    push(stackOf(shell, 0), scanner);
    linked->didDetectText(*scanner, "6901234567890");
    // The scanner stays on top until the scan has been answered, so its leaving is the sign to
    // look at the new top screen.
    ASSERT_TRUE(waitUntil([&] { return stackOf(shell, 0)->topViewController() != scanner; }));
    const auto scanned = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(scanned, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !scanned->goodsTableView()->isHidden(); }));
    EXPECT_EQ(scanned->goodsId(), 12);
    // Both detail screens have the same type and show goods 12; the telephone from store_info is
    // what tells the scanned one from the linked one.
    EXPECT_EQ(scanned->storeDict()["telephone"].stringValue(), "1");
    EXPECT_TRUE(standIn.requestsTo("goods/detail").empty());
    settle();
}

}  // namespace
