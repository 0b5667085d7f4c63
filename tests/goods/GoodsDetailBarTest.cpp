/*
 * Exercises the goods detail screen's bottom bar and the ways out of it: favourites, cart, SKU
 * sheet, shop home, coupon sheet, store call, other goods and customer service. Canned replies,
 * the sign-in and the delegate's cart count form the input; the outcome is read from the views,
 * the controller stack, the request log and the delegate's list of login questions. Bar items are
 * looked up by tag, with the caption's tag 1000 below its button's. Several tests build on their
 * own earlier steps, so the order within a test matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/AlertView_iPhone.h"
#include "common/BadgeButton.h"
#include "common/CustomerServiceViewController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsDetailTableViewCell_iPhone.h"
#include "goods/GoodsInfoToTavioView_iPhone.h"
#include "goods/GoodsMerchantListView_iPhone.h"
#include "goods/GoodsOtherInfoView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/goods/GoodsDetailFixture.h"

namespace {

class GoodsDetailBarTest : public GoodsDetailFixture {
protected:
    void SetUp() override {
        GoodsDetailFixture::SetUp();
        Settings::shared().set("customer_service_base_url", Value(standIn.baseURL()));
        serve("/chat/chatClient/chatbox.jsp", "<html><body>chat</body></html>");
    }

    // Gives null both when no view has the tag and when the view is of another class; the layout
    // test uses this to show that there is no shop item.
    std::shared_ptr<BadgeButton> item(NSInteger tag) const {
        return std::dynamic_pointer_cast<BadgeButton>(screen->toolBarView()->viewWithTag(tag));
    }
    std::shared_ptr<UILabel> label(NSInteger tag) const {
        return std::dynamic_pointer_cast<UILabel>(screen->toolBarView()->viewWithTag(tag));
    }
    // Two separate things can hold the user up, ignored interaction events and the progress
    // display on screen, and both have to be gone.
    bool touchesFree() const {
        return !UIApplication::sharedApplication()->isIgnoringInteractionEvents() &&
               !driver.isOnScreen(ProgressHUD_iPhone::sharedHUD());
    }
    // Collects the logged ids in order, so a comparison with a list catches extra events as well
    // as wrong ones.
    std::vector<std::string> events() const {
        std::vector<std::string> ids;
        for (const auto& entry : LocalAnalytics::entries()) ids.push_back(entry["id"].stringValue());
        return ids;
    }
    // Builds a section view by hand and gives it a row, so the screen's callbacks can be called
    // with a sender whose data the test controls, without scrolling to a real cell.
    template <class Section>
    std::shared_ptr<Section> section(const Value& row) const {
        auto view = make<Section>(&Section::initWithFrame, CGRectMake(0, 0, 320, 100));
        view->setGoodsInfo(row);
        return view;
    }
};

// The items sit between x 5 and the add-to-cart button at 124, with a gap of 1. Three items are 36
// wide: 5, then 5+36+1=42, then 42+36+1=79, ending at 115. Two are 54 wide: 5, then 5+54+1=60,
// ending at 114.
TEST_F(GoodsDetailBarTest, TheItemsShareTheRoomLeftOfTheBuyButtonsAndTheShopOnlyWithAMerchant) {
    struct Case {
        const char* name;
        bool merchant;
        std::vector<NSInteger> tags;
        std::vector<CGFloat> xs;
        CGFloat width;
    } cases[] = {
        {"with a merchant", true, {9001, 9002, 9003}, {5, 42, 79}, 36},
        {"without", false, {9002, 9003}, {5, 60}, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value record = goodsRecord().mutableCopy();
        // An empty merchant dictionary counts as no merchant, the same as a record without the
        // key.
        if (!c.merchant) record.setObject(Value::dictionary(), "merchant_info");
        answerGoods(record);
        openShown();
        EXPECT_EQ(screen->hasMerchant(), c.merchant);
        // Gathers the buttons in subview order and compares the whole list, so a surplus item
        // fails the test just as an absent one does.
        std::vector<NSInteger> tags;
        for (const auto& view : screen->toolBarView()->subviews()) {
            if (std::dynamic_pointer_cast<BadgeButton>(view)) tags.push_back(view->tag());
        }
        EXPECT_EQ(tags, c.tags);
        for (size_t i = 0; i < c.tags.size(); ++i) {
            const auto button = item(c.tags[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(CGRectEqualToRect(button->frame(), CGRectMake(c.xs[i], 0, c.width, 49))) << c.tags[i];
            const auto title = label(c.tags[i] - 1000);
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(CGRectEqualToRect(title->frame(), CGRectMake(c.xs[i], 27, c.width, 20)));
        }
        EXPECT_EQ(label(8002)->text(), localized("Favorites"));
        // Each caption is drawn whole: in its font, or shrunk as far as its label lets it.
        for (const NSInteger tag : c.tags) {
            const auto title = label(tag - 1000);
            // Measures the caption at its full font size and scales it by the smallest factor the
            // label may use. A text 45 wide with a least factor of 0.7 needs 31.5 and fits in 36;
            // a label that doesn't shrink has factor 1 and needs the full 45.
            const CGFloat wide = sizeWithFont(title->text(), title->font()).width;
            const CGFloat least = title->adjustsFontSizeToFitWidth() ? title->minimumScaleFactor() : 1;
            EXPECT_LE(wide * least, title->bounds().size.width) << title->text();
        }
        EXPECT_TRUE(CGRectEqualToRect(screen->addToCartButton()->frame(), CGRectMake(124, 7, 90, 36)));
        EXPECT_TRUE(CGRectEqualToRect(screen->purchaseButton()->frame(), CGRectMake(222, 7, 90, 36)));
        EXPECT_FALSE(screen->toolBarView()->isHidden());
    }

    // A later record of the same source keeps the bar as it is, merchant or not.
    const auto favourite = item(9002);
    // The last case left a screen without a merchant open; the unchanged fixture record now brings
    // one in by a refresh.
    Value record = goodsRecord().mutableCopy();
    answerGoods(record);
    screen->refreshData();
    settle();
    EXPECT_TRUE(screen->hasMerchant());
    // The screen knows the merchant, yet the bar gains no shop item, and the favourite button is
    // the same object as before: the bar was not built again.
    EXPECT_EQ(item(9001), nullptr);
    EXPECT_EQ(item(9002), favourite);
}

// The badge takes cart_num_mall, 3 here, and not the store count of 8. Later changes reach it
// through the notification.
TEST_F(GoodsDetailBarTest, TheCartBadgeFollowsTheMallCountAndTheCartItemOpensTheCart) {
    delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(3)}, {"cart_num_store", Value(8)}}));
    openShown();
    EXPECT_EQ(item(9003)->badgeValue(), std::optional<std::string>("3"));
    EXPECT_TRUE(driver.isOnScreen(item(9003)->badgeLabel()));
    // Nought comes twice, so a repeated hide is covered, and 1 follows to show that the badge
    // comes back. At nought the value is still "0" and just the label is off the screen.
    struct Step {
        int count;
        const char* value;
        bool shown;
    } steps[] = {{12, "12", true}, {0, "0", false}, {0, "0", false}, {1, "1", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(step.count)}}));
        // The new count sits in the delegate until this is posted; the notification is what makes
        // the screen read it.
        NSNotificationCenter::defaultCenter().postNotificationName("userShoppingCartDidChangeNotificationName");
        driver.runUntilIdle();
        EXPECT_EQ(item(9003)->badgeValue(), std::optional<std::string>(step.value));
        EXPECT_EQ(driver.isOnScreen(item(9003)->badgeLabel()), step.shown);
        EXPECT_EQ(screen->cartCount(), step.count);
    }
    ASSERT_TRUE(driver.tap(item(9003)));
    driver.pump(1);
    EXPECT_TRUE(stackOf(shell, 0)->topViewController()->isKindOfClass("ShoppingCartViewController_iPhone"));
}

// Runs through signed out, adding, cancelling, a refusal and a broken connection on one screen.
// The change notifications are counted over the whole test, and touches must be free again after
// each outcome.
TEST_F(GoodsDetailBarTest, TheFavouriteAsksForALoginThenAddsAndCancels) {
    std::vector<int> changes;
    const auto owner = std::make_shared<int>(0);
    NSNotificationCenter::defaultCenter().addObserver(owner, "userFavoritesDidChangeNotificationName", nullptr,
                                                      [&](const NSNotification&) { changes.push_back(1); });
    openShown();
    ASSERT_TRUE(driver.tap(item(9002)));
    settle();
    EXPECT_EQ(delegate->loginQuestions.back(), true) << "signed out: the login screen";
    EXPECT_TRUE(standIn.requestsTo("favorite/add").empty());
    EXPECT_TRUE(touchesFree());

    // The id is 2^32 + 1, which would shrink to 1 in 32 bits; the request's user_id below shows
    // that it keeps its full width.
    signInAs(4294967297LL);
    // Empties the event log, so that the check after the steps sees what happened from here on.
    LocalAnalytics::reset();
    // The order is fixed: cancelling is reached by tapping the same button again after a
    // successful add.
    struct Step {
        const char* path;
        const char* image;
        std::string title;
        const char* tip;
    } steps[] = {
        {"favorite/add", "icon_collection_selected", localized("Cancel"), "Added"},
        {"favorite/cancel", "icon_collection", localized("Favorites"), "Removed"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.path);
        standIn.clearRequests();
        ASSERT_TRUE(driver.tap(item(9002)));
        // Waits until the request has been made and answered, since the icon, caption and tip that
        // follow depend on the answer.
        ASSERT_TRUE(waitUntil([&] { return !standIn.requestsTo(step.path).empty() && !requestsPending(); }));
        settle();
        EXPECT_EQ(standIn.requestsTo(step.path)[0].parameterText, "user_id=4294967297&access_token=t0k3n&goods_id=12");
        EXPECT_EQ(item(9002)->imageForState(UIControlStateNormal), UIImage::imageNamed(step.image));
        EXPECT_EQ(label(8002)->text(), step.title);
        EXPECT_EQ(tipText(), step.tip);
        EXPECT_TRUE(touchesFree());
    }
    // One notification for adding and one for cancelling; the tap made while signed out sent none.
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_ADD_FAVORITES"}) << "only adding is counted";

    // A refusal and a failure change nothing, and free the touches too.
    standIn.on("favorite/add", [](const StandInRequest&) { return Reply::json(R"({"code":400,"message":"Try later"})"); });
    // The steps ended with the goods not a favourite, so this tap adds again and meets the refusal
    // registered above.
    ASSERT_TRUE(driver.tap(item(9002)));
    settle();
    EXPECT_EQ(tipText(), "Try later");
    EXPECT_EQ(label(8002)->text(), localized("Favorites"));
    EXPECT_TRUE(touchesFree());
    standIn.on("favorite/add", [](const StandInRequest&) { return Reply::closeConnection(); });
    ASSERT_TRUE(driver.tap(item(9002)));
    settle();
    EXPECT_TRUE(touchesFree());
    // Still the 2 from before: neither the refusal nor the broken connection was announced as a
    // change.
    EXPECT_EQ(changes.size(), 2u);
}

// Both buttons open the same kind of sheet, and its two flags tell the purposes apart. Two sizes
// in one colour give the record more than one SKU to choose from.
TEST_F(GoodsDetailBarTest, AddingNeedsNoLoginBuyingNowDoesAndBothOpenTheSkuSheetOverTheShell) {
    Value record = goodsRecord().mutableCopy();
    record.setObject(Value::JSONObjectWithData(R"([
        {"sku_code": "L-R", "sku_num": 3, "sale_price": "199.00", "skuspec_data": "size:L;colour:red;"},
        {"sku_code": "M-R", "sku_num": 4, "sale_price": "199.00", "skuspec_data": "size:M;colour:red;"}])"),
                     "sku");
    answerGoods(record);
    openShown();
    ASSERT_TRUE(driver.tap(screen->addToCartButton()));
    driver.pump(1);
    auto sheet = driver.find<GoodsSKUView_iPhone>();
    ASSERT_NE(sheet, nullptr);
    // The sheet hangs on the shell's view rather than on the goods screen's own.
    EXPECT_EQ(sheet->superview(), shell->view());
    EXPECT_TRUE(sheet->isAddToShoppingCart());
    EXPECT_FALSE(sheet->isPurchaseNow());
    EXPECT_TRUE(standIn.requestsTo("goods/detail").size() == 1) << "the sheet has the record already";
    sheet->dismiss();
    driver.pump(1);

    // Remembers how many login questions there were, so the check below measures what this one tap
    // adds.
    const auto asked = delegate->loginQuestions.size();
    ASSERT_TRUE(driver.tap(screen->purchaseButton()));
    driver.pump(1);
    EXPECT_EQ(delegate->loginQuestions.size(), asked + 1);
    // Signed out, the tap stops at the login question. This also relies on the first sheet having
    // gone after dismiss() and the pump.
    EXPECT_EQ(driver.find<GoodsSKUView_iPhone>(), nullptr);

    signInAs(42);
    ASSERT_TRUE(driver.tap(screen->purchaseButton()));
    driver.pump(1);
    sheet = driver.find<GoodsSKUView_iPhone>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isPurchaseNow());
}

// The shop button looks for a home of the same merchant on the stack and goes back to it; if there
// is none, a new home is pushed.
TEST_F(GoodsDetailBarTest, TheShopReturnsToItsHomeOnTheStackOrOpensANewOne) {
    openShown();
    ASSERT_TRUE(driver.tap(item(9001)));
    driver.pump(1);
    const auto first = std::dynamic_pointer_cast<RecordingMerchantHome>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(first, nullptr);
    // The merchant id is also 2^32 + 1, so a 32-bit step on the way would give 1.
    EXPECT_EQ(first->merchantId(), 4294967297LL);
    EXPECT_TRUE(first->hidesBottomBarWhenPushed());

    // From a goods screen above that home, the shop goes back to it.
    push(stackOf(shell, 0), make<GoodsDetailViewController_iPhone>());
    auto above = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(stackOf(shell, 0)->topViewController());
    above->setGoodsId(12);
    above->refreshData();
    ASSERT_TRUE(waitUntil([&] { return !above->goodsTableView()->isHidden(); }));
    settle();
    // item() searches the bar of the fixture's screen, so the upper screen's button is taken from
    // its own bar and passed to the action directly.
    above->toolBarItemAction(*std::dynamic_pointer_cast<UIControl>(above->toolBarView()->viewWithTag(9001)));
    driver.pump(1);
    // Compares the objects, not the classes: a second home for the same merchant would fail here.
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), first);

    // Another merchant's home below is not this goods' shop.
    first->setMerchantId(5);
    // The home on top now has merchant 5 while the goods still belong to 4294967297, so it doesn't
    // match and a new home is expected.
    screen->pushShopHomeController();
    driver.pump(1);
    EXPECT_NE(stackOf(shell, 0)->topViewController(), first);
    EXPECT_TRUE(stackOf(shell, 0)->topViewController()->isKindOfClass("MerchantHomeViewController_iPhone"));

    // A record without a merchant opens nothing.
    Value record = goodsRecord().mutableCopy();
    // Takes the key out altogether, where the layout test above leaves an empty dictionary in its
    // place.
    record.removeObjectForKey("merchant_info");
    answerGoods(record);
    openShown();
    screen->pushShopHomeController();
    driver.pump(1);
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen);
}

// A tap on the coupon strip toggles one sheet: closed, it opens for the tapped entry's merchant;
// open, it closes whichever entry is tapped. The list holds one real coupon and one plain text, to
// cover entries without a merchant.
TEST_F(GoodsDetailBarTest, ACouponTapOpensTheTakeSheetForItsMerchantAndASecondTapClosesIt) {
    openShown();
    const Value row = Value::dictionary({{"type", Value("coupon")},
                                         {"goods_coupon", Value::JSONObjectWithData(R"([
                                             {"coupon_content": "10 off", "merchantId": 4294967297},
                                             "not a coupon"])")}});
    const auto strip = section<GoodsCouponInfoView_iPhone>(row);
    // The list has two entries, so index 5 lies past its end and must be ignored.
    screen->didSelectedItemAtIndex(*strip, 5);
    EXPECT_TRUE(!screen->takeCouponListView() || screen->takeCouponListView()->isHidden()) << "past the list: nothing";

    screen->didSelectedItemAtIndex(*strip, 0);
    driver.pump(1);
    const auto sheet = screen->takeCouponListView();
    ASSERT_NE(sheet, nullptr);
    // The sheet is put on the window, outside the screen's own view, so the screen has to close it
    // when it is left.
    EXPECT_EQ(sheet->superview(), driver.window());
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_EQ(sheet->merchantId(), 4294967297LL);
    // The sheet gets the list unfiltered: the text entry is counted along with the coupon.
    EXPECT_EQ(sheet->dataSource().count(), 2u);

    screen->didSelectedItemAtIndex(*strip, 1);
    driver.pump(1);
    EXPECT_TRUE(sheet->isHidden()) << "tapped while open: closed, not switched";

    // Index 1 is the text entry, which has no merchantId. The sheet opens all the same and keeps
    // the merchant set by the first tap.
    screen->didSelectedItemAtIndex(*strip, 1);
    driver.pump(1);
    EXPECT_FALSE(sheet->isHidden()) << "an entry that is not a coupon keeps the last merchant";
    EXPECT_EQ(sheet->merchantId(), 4294967297LL);

    // Leaving the screen closes it; a screen that goes takes it out of the window.
    push(stackOf(shell, 0), make<BaseViewController_iPhone>());
    // Lets the push take effect; leaving the screen is what hides the sheet, with no further tap.
    driver.pump(1);
    EXPECT_TRUE(sheet->isHidden());
}

// A call passes through a question first. Cancel opens no URL and Confirm opens one; if the phone
// can't open tel addresses, a different message appears and confirming that opens nothing.
TEST_F(GoodsDetailBarTest, CallingTheStoreAsksFirstAndDialsAnEscapedNumber) {
    // The reply text is built once, when the handler is registered, and captured by value, so the
    // handler doesn't depend on the temporary record.
    standIn.on("goods/detail", [text = Value::dictionary({{"code", Value(200)}, {"goods", goodsRecord()},
                                                          {"store_info", Value::dictionary({{"telephone", Value(" 021 555 1234 ")}})}})
                                           .JSONString()](const StandInRequest&) { return Reply::json(text); });
    openShown();
    const auto serve = section<GoodsOtherInfoView_iPhone>(Value::dictionary({{"type", Value("address")}}));
    screen->callTel(*serve, "021-555 1234");
    driver.pump(1);
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->contentLabel()->text(), NSString::stringWithFormat(localized("Call"), "021-555 1234"));
    ASSERT_TRUE(driver.tap(driver.findText(localized("Cancel"))));
    driver.pump(1);
    EXPECT_TRUE(UIApplication::sharedApplication()->openedURLs().empty());

    screen->callTel(*serve, "021-555 1234");
    driver.pump(1);
    ASSERT_TRUE(driver.tap(driver.findText(localized("Confirm"))));
    driver.pump(1);
    ASSERT_EQ(UIApplication::sharedApplication()->openedURLs().size(), 1u);
    // The space in the number becomes %20, while the hyphen is allowed in a URL and stays.
    EXPECT_EQ(UIApplication::sharedApplication()->openedURLs()[0].absoluteString(), "tel:021-555%201234");
    EXPECT_TRUE(touchesFree());

    // A phone that cannot call says so and dials nothing.
    UIApplication::sharedApplication()->setOpenableSchemes({"http", "https"});
    // The openable schemes are now just http and https, so the same call with the same number
    // takes the other path.
    screen->callTel(*serve, "021-555 1234");
    driver.pump(1);
    EXPECT_EQ(driver.find<AlertView_iPhone>()->contentLabel()->text(), localized("CanNotCallDirect"));
    ASSERT_TRUE(driver.tap(driver.findText(localized("Confirm"))));
    driver.pump(1);
    // Still the one address from the confirmed call; the list isn't cleared in between.
    EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().size(), 1u);
}

// Two ways to another screen: a tap on a hot goods entry pushes a second goods screen with its own
// id, while customer service carries the id of this one, 12.
TEST_F(GoodsDetailBarTest, HotGoodsOpenAnotherGoodsAndCustomerServiceIsAboutThisOne) {
    openShown();
    const auto list = section<GoodsMerchantListView_iPhone>(Value::dictionary(
        {{"type", Value("shop_goods")},
         {"goods_data", Value::JSONObjectWithData(R"([{"goods_id": 4294967297, "goods_name": "Hat"}])")}}));
    // The list has a single entry, so index 3 is out of range and the stack must stay as it is.
    screen->didSelectedItemAtIndex(*list, 3);
    driver.runUntilIdle();
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen) << "past the list: nothing";
    screen->didSelectedItemAtIndex(*list, 0);
    driver.pump(1);
    const auto other = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, screen);
    // Checks the newest detail request, because this screen's own request for goods 12 is in the
    // log too. The test for an empty list guards back().
    EXPECT_TRUE(waitUntil([this] {
        const auto asked = standIn.requestsTo("goods/detail");
        return !asked.empty() && asked.back().parameters["goods_id"] == "4294967297";
    })) << "the other goods is asked for by its own id";
    settle();
    // Goes back to the first screen, so that the chat is opened from it and not from above the
    // other goods.
    stackOf(shell, 0)->popToViewController(screen, false);
    driver.pump(1);

    screen->contactCustomerServiceHandler();
    driver.pump(1);
    const auto chat = std::dynamic_pointer_cast<CustomerServiceViewController_iPhone>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->goodsId(), 12);
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    chat->distoryViewController();
}

// Mode 2 together with a record whose source is "STORE" gives source type 3. The screen's own bar
// is then hidden and left without items, and a shared cart bar takes its place, following the
// screen as it leaves and comes back.
TEST_F(GoodsDetailBarTest, AStoresGoodsInTheQuickDeliveryModeUsesTheSharedCartBarAndTheNameSection) {
    delegate->setGoodsSourceType(2);
    Value record = goodsRecord().mutableCopy();
    record.setObject(Value("STORE"), "source");
    record.setObject(Value(1), "is_favorited");
    answerGoods(record);
    openShown();
    EXPECT_EQ(screen->goodsSourceType(), 3);
    EXPECT_TRUE(screen->toolBarView()->isHidden());
    EXPECT_TRUE(screen->toolBarView()->subviews().empty());
    EXPECT_TRUE(RecordingCartBar::shared()->shown);
    EXPECT_TRUE(screen->addToCartEnabled());

    // The name section carries the favourite and add-to-cart buttons.
    const auto cell = std::dynamic_pointer_cast<GoodsDetailTableViewCell_iPhone>(
        screen->goodsTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    // A table gives no cell for a row that isn't visible, so the cell is checked before its
    // content view is searched.
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<GoodsInfoToTavioView_iPhone>(cell->contentView()->viewWithTag(100)), nullptr);

    // Covering the screen with another one must hide the shared bar, since it isn't part of the
    // screen's own view and would otherwise stay up.
    push(stackOf(shell, 0), make<BaseViewController_iPhone>());
    driver.pump(1);
    EXPECT_FALSE(RecordingCartBar::shared()->shown) << "gone on leaving";
    stackOf(shell, 0)->popViewControllerAnimated(false);
    driver.pump(1);
    EXPECT_TRUE(RecordingCartBar::shared()->shown) << "back on appearing";
}

}  // namespace
