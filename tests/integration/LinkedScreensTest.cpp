/*
 * Hands link records straight to the router on the running shell, then checks the class of the
 * screen on top of the stack and the fields it took from the record. Service answers are held on
 * the test clock while the fields are read, and time is let pass before touches and the loading
 * sign are checked. The loop pops nothing, so the screens pile up on one stack in the order of the
 * table. The goods requests are compared at the end, when both goods links have run.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponDetailBaseViewController_iPhone.h"
#include "coupons/WheelViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "goods/BrandGoodsListViewController_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/HaiTaoViewController_iPhone.h"
#include "goods/ThemesViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "stores/MerchantHomeViewController_iPhone.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"

namespace {

// Values keep the type they are written with, so a row can give an id as text, like "3", or as a
// number, like 77.
Value record(std::initializer_list<std::pair<std::string, Value>> entries) { return Value::dictionary(entries); }

// Reads a screen through its own class or a base of it; both coupon screens are read through
// CouponDetailBaseViewController_iPhone.
template <class Screen>
const Screen& as(const UIViewController& screen) {
    // The reference form of dynamic_cast throws std::bad_cast on a wrong class, so there is no
    // null to test for.
    return dynamic_cast<const Screen&>(screen);
}

class LinkedScreensTest : public WholeAppFixture {
protected:
    // Seconds of the test clock an answer is held. The loop derives its settle argument from it,
    // 30 / 4 = 7.5, so both change together.
    static constexpr double kHeld = 30;

    void SetUp() override {
        WholeAppFixture::SetUp();
        // Answers wait on the clock until the fields have been read: some screens take their ids from
        // the record that comes back.
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})").delayedOnClock(kHeld); });
        // Sends the asked id back, so that a screen taking its id from the answer keeps the
        // link's. A request by source has no goods_id and gets 0, which keeps the JSON valid where
        // an empty id would break it.
        service.on("goods/detail", [](const StandInRequest& r) {
            const std::string id = r.parameters["goods_id"];
            return StandInReply::json(R"({"code":200,"goods":{"goods_id":)" + (id.empty() ? "0" : id) + "}}").delayedOnClock(kHeld);
        });
        // The page has no title element, so a title found on a web screen is the link's.
        outside.setFallback([](const StandInRequest&) { return StandInReply::text("<html><body></body></html>", "text/html"); });
    }
};

// The screens that the router's tests met as recordings are the real ones now: each link opens the
// real class, and the real screen holds what the link says.
TEST_F(LinkedScreensTest, EachLinkOpensTheRealScreenWithTheLinksFields) {
    signIn();
    // The lottery link names no store: the wheel's storeCode comes from this mall_id, stored as
    // the number 88 and read back as the text "88".
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value(88)}}), "nearest_store");
    Settings::shared().set("mobile_site_base_url", Value(outsideBaseURL()));
    const std::string sale = outsideBaseURL() + "/sale.html";
    // className must match exactly. check is null in the rows whose link carries nothing but its
    // type.
    const struct {
        Value link;
        const char* className;
        std::function<void(const UIViewController&)> check;
    } cases[] = {
        {record({{"type", Value("good")}, {"goods_id", Value("12")}, {"source_id", Value("3")}, {"source", Value("ht")},
                 {"merchant_id", Value("7")}}),
         "GoodsDetailViewController_iPhone",
         [](const UIViewController& s) {
             // The link's ids are text and the screen holds numbers: "12" becomes 12.
             const auto& goods = as<GoodsDetailViewController_iPhone>(s);
             EXPECT_EQ(goods.goodsId(), 12);
             EXPECT_EQ(goods.sourceId(), 3);
             EXPECT_EQ(goods.source(), "ht");
             EXPECT_EQ(goods.merchantId(), 7);
         }},
        {record({{"type", Value("good")}, {"goods_id", Value("0")}, {"source_id", Value("3")}, {"source", Value("ht")},
                 {"merchant_id", Value("7")}}),
         "GoodsDetailViewController_iPhone",
         [](const UIViewController& s) {
             // With goods_id "0" only the source fields are compared here; the request checked at
             // the end shows that they were used to ask for the goods.
             const auto& goods = as<GoodsDetailViewController_iPhone>(s);
             EXPECT_EQ(goods.sourceId(), 3);
             EXPECT_EQ(goods.source(), "ht");
             EXPECT_EQ(goods.merchantId(), 7);
         }},
        {record({{"type", Value("theme")}, {"theme_id", Value("5")}, {"title", Value("Spring")}}), "ThemesViewController_iPhone",
         [](const UIViewController& s) {
             EXPECT_EQ(as<ThemesViewController_iPhone>(s).themeId(), 5);
             EXPECT_EQ(s.title(), "Spring");
         }},
        {record({{"type", Value("brand_street")}, {"title", Value("Brands")}}), "BrandViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(s.title(), "Brands"); }},
        {record({{"type", Value("category")}, {"category_id", Value("31")}, {"is_index_cate", Value("1")}, {"title", Value("Shoes")}}),
         "CategoriesViewController_iPhone",
         [](const UIViewController& s) {
             EXPECT_EQ(as<CategoriesViewController_iPhone>(s).categoryId(), 31);
             EXPECT_EQ(s.title(), "Shoes");
         }},
        {record({{"type", Value("brand")}, {"brand_id", Value("4")}, {"store_id", Value("9")}, {"title", Value("Acme")}}),
         "BrandGoodsListViewController_iPhone",
         [](const UIViewController& s) {
             EXPECT_EQ(as<BrandGoodsListViewController_iPhone>(s).brandId(), 4);
             EXPECT_EQ(as<BrandGoodsListViewController_iPhone>(s).storeId(), 9);
         }},
        {record({{"type", Value("coupon")}, {"coupon_source", Value("offline")}, {"cp_id", Value("C-1")}}),
         "CouponDetailViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(as<CouponDetailBaseViewController_iPhone>(s).couponId(), "C-1"); }},
        {record({{"type", Value("coupon")}, {"coupon_source", Value("shanghu")}, {"cp_id", Value(77)}}),
         "NearbyCouponDetailViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(as<CouponDetailBaseViewController_iPhone>(s).couponId(), "77"); }},
        {record({{"type", Value("lottery")}, {"lottery_id", Value("3")}}), "WheelViewController_iPhone",
         [](const UIViewController& s) {
             EXPECT_EQ(as<WheelViewController_iPhone>(s).wheelId(), 3);
             EXPECT_EQ(as<WheelViewController_iPhone>(s).storeCode(), "88");
         }},
        {record({{"type", Value("order_detail")}, {"order_id", Value("201612250001234")}}), "OrderDetailViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(as<OrderDetailViewController_iPhone>(s).orderId(), "201612250001234"); }},
        {record({{"type", Value("will_invalid_coupon")}, {"listType", Value(2)}}), "WillInvalidCouponListViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(as<WillInvalidCouponListViewController_iPhone>(s).listType(), 2); }},
        {record({{"type", Value("merchant")}, {"merchant_id", Value("15")}}), "MerchantHomeViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(as<MerchantHomeViewController_iPhone>(s).merchantId(), 15); }},
        {record({{"type", Value("link")}, {"content", Value(sale)}, {"title", Value("Sale")}}), "WebViewController_iPhone",
         [sale](const UIViewController& s) {
             // The row after this one has the same type and content, but its position APP_HWG
             // leads to HaiTaoViewController_iPhone instead.
             EXPECT_EQ(as<WebViewController_iPhone>(s).linkUrl(), sale);
             EXPECT_EQ(as<WebViewController_iPhone>(s).titleString(), "Sale");
         }},
        {record({{"type", Value("link")}, {"content", Value(sale)}, {"title", Value("Overseas")}, {"position", Value("APP_HWG")}}),
         "HaiTaoViewController_iPhone",
         [sale](const UIViewController& s) { EXPECT_EQ(as<HaiTaoViewController_iPhone>(s).linkString(), sale); }},
        {record({{"type", Value("sign")}}), "SignOnViewController_iPhone", nullptr},
        {record({{"type", Value("card")}}), "VipCardsViewController_iPhone", nullptr},
        {record({{"type", Value("all_category")}}), "ClassificationViewController_iPhone", nullptr},
        {record({{"type", Value("store")}}), "TavioViewController_iPhone", nullptr},
        {record({{"type", Value("my_coupon_list")}}), "MyCouponListViewController_iPhone", nullptr},
        {record({{"type", Value("message")}}), "MessageListViewController_iPhone", nullptr},
    };
    const auto stack = showShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.description());
        // The record goes to the router directly, without a URL to parse or a start-up step to
        // pass, so a failure here lies with the router or the screen.
        PageManager::sharedManager()->processSpecialLinkWithInfo(c.link);
        // The push must end before the top screen is read, and well before the 30 seconds are
        // over, so that the fields are still those the link set.
        driver.pump(UIViewController::kTransitionDuration);
        const auto top = stack->topViewController();
        // Fatal, because the casts in check would throw on a screen of another class.
        ASSERT_TRUE(top->isMemberOfClass(c.className)) << top->className();
        // Calling an empty std::function would throw, hence the test for the rows without a check.
        if (c.check) c.check(*top);
        // Once the screen has asked for its data and had its answer, the app takes touches again.
        settle(kHeld / 4);
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }

    // The goods screens asked for their goods as their links said: by id, else by the source's own.
    const auto asked = service.requestsTo("goods/detail");
    // The second goods row expects the same class and source fields as the first, so this count is
    // what shows that it opened a screen of its own.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].parameterText, "goods_id=12&user_id=42&access_token=T0K3N-of-the-member");
    // A goods_id of 0 is left out and the three source fields go in its place. The first request
    // is the reverse: its link had the same source fields, but an id of 12 is sent without them.
    EXPECT_EQ(asked[1].parameterText, "source_id=3&source=ht&merchant_id=7&user_id=42&access_token=T0K3N-of-the-member");
}

}  // namespace
