#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "app/PageManager.h"
#include "coupons/BindingVipCardViewController_iPhone.h"
#include "coupons/MyPrizesTableViewCell_iPhone.h"
#include "coupons/MyPrizesViewController_iPhone.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "coupons/PrizeQRCodeTableViewCell_iPhone.h"
#include "coupons/VIPCardQRCodeView_iPhone.h"
#include "coupons/VipCardsViewController_iPhone.h"
#include "coupons/WheelViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/integration/PlacesDriving.h"
#include "tests/support/StandInReply.h"

namespace {

class CardRoadTest : public PlacesDriving {
protected:
    // The member and the nearest store are in place before the shell is shown, so the pages opened
    // later already find them. The returned stack is kept because the lottery road pops a page
    // from it directly.
    void SetUp() override {
        PlacesDriving::SetUp();
        // A request with no handler of its own gets a bare success, so a test registers only the
        // replies whose content it depends on.
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        outside.setFallback([](const StandInRequest&) { return StandInReply::text("", "text/plain"); });
        signIn();
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value(88)}}), "nearest_store");
        stack = showShell();
    }
    // Moves the clock through one whole transition before settling, so that topScreen() read
    // afterwards is the page the link opened.
    void openLink(const Value& link) {
        PageManager::sharedManager()->processSpecialLinkWithInfo(link);
        driver.pump(UIViewController::kTransitionDuration);
        settle();
    }
    // Searches the key window by tag, not the page's own view. The result is null both when no
    // view carries the tag and when there is no key window.
    std::shared_ptr<UIView> guide() const {
        const auto window = UIApplication::sharedApplication()->keyWindow();
        return window ? window->viewWithTag(VipCardsViewController_iPhone::kGuideTag) : nullptr;
    }
};

// The member's card: the link opens the page, which has no card bound yet; the binding form asks for
// an SMS code (60 s before the next), binds, and the page comes back with the card, whose QR code a
// cashier's scanner reads as the card's number.
TEST_F(CardRoadTest, TheCardIsBoundWithAnSMSCodeAndItsQRCodeReadsAsItsNumber) {
    // Both handlers share this flag by reference: the bind request sets it, and the next card
    // request is answered with the level 2 card instead of the unbound level 1 one. Being atomic,
    // it may be read and written from different threads.
    std::atomic<bool> bound = false;
    service.on("member/fetch/cardinfo", [&bound](const StandInRequest&) {
        return StandInReply::json(bound ? R"({"code":200,"card":{"card_status":1,"card_level":2,"card_isbind":2,"card_no":"8812004455",)"
                                          R"("card_score":120,"card_balance":"88.5"}})"
                                        : R"({"code":200,"card":{"card_status":1,"card_level":1,"card_isbind":1}})");
    });
    // The flag is set before the reply is built, so a reload caused by this reply already finds
    // the card. The handler accepts whatever is sent; only the parameter checks after the binding
    // show what the form submitted.
    service.on("member/bind/card", [&bound](const StandInRequest&) {
        bound = true;
        return StandInReply::json(R"({"code":200,"message":"Your card is bound"})");
    });

    openLink(Value::dictionary({{"type", Value("card")}}));
    const auto page = topAs<VipCardsViewController_iPhone>();
    ASSERT_TRUE(page) << topScreen()->className();
    ASSERT_EQ(service.requestsTo("member/fetch/cardinfo").size(), 1u);
    EXPECT_EQ(service.requestsTo("member/fetch/cardinfo")[0].parameters["member_id"], "42");
    EXPECT_EQ(page->cardImageNameShown(), "image_card_wei");
    // The first offer of binding comes with its guide; a tap takes it away.
    ASSERT_TRUE(guide());
    ASSERT_TRUE(driver.tap(guide()));
    driver.pump(0.5);
    EXPECT_FALSE(guide());

    ASSERT_TRUE(driver.tapText(localized("BindingVIPCard")));
    driver.pump(1);
    const auto form = topAs<BindingVipCardViewController_iPhone>();
    ASSERT_TRUE(form) << topScreen()->className();
    ASSERT_TRUE(typeInto(form->userNameTextField(), "Li Lei"));
    ASSERT_TRUE(typeInto(form->vipCardTextField(), "8812004455"));
    ASSERT_TRUE(typeInto(form->mobileTextField(), "13800138000"));
    ASSERT_TRUE(driver.tap(form->codeButton()));
    settle(0.1, 2);
    ASSERT_EQ(service.requestsTo("member/sms/captcha").size(), 1u);
    EXPECT_EQ(service.requestsTo("member/sms/captcha")[0].parameters["phone"], "13800138000");
    EXPECT_EQ(service.requestsTo("member/sms/captcha")[0].parameters["sms_template"], "1003");
    // The next code may be asked for after 60 s on the clock, not before.
    EXPECT_FALSE(form->codeButton()->isEnabled());
    // 30 s and then 31 s make at least 61 s, just past the limit. The check between them catches a
    // countdown that ends far too early.
    driver.pump(30);
    EXPECT_FALSE(form->codeButton()->isEnabled());
    driver.pump(31);
    EXPECT_TRUE(form->codeButton()->isEnabled());
    EXPECT_EQ(form->codeButton()->titleForState(UIControlStateNormal).value_or(""), localized("FetchVerifyCode"));

    ASSERT_TRUE(typeInto(form->codeTextField(), "4321"));
    ASSERT_TRUE(driver.tap(form->bindingButton()));
    settle();
    const auto binds = service.requestsTo("member/bind/card");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].parameters["member_id"], "42");
    EXPECT_EQ(binds[0].parameters["cardno"], "8812004455");
    EXPECT_EQ(binds[0].parameters["phone"], "13800138000");
    EXPECT_EQ(binds[0].parameters["captcha"], "4321");

    // Back on the page, reloaded: the card is there.
    ASSERT_EQ(topScreen(), page);
    // The count is cumulative: one request from opening the page and one from the reload after
    // binding.
    EXPECT_EQ(service.requestsTo("member/fetch/cardinfo").size(), 2u);
    EXPECT_EQ(page->cardImageNameShown(), "image_card_yin");
    // The label puts NO. before the number, while the QR code read below must hold the bare
    // number.
    EXPECT_EQ(page->cardNoLabel()->text(), "NO.8812004455");
    EXPECT_TRUE(driver.findText(localized("UnbindingVIPCard")));

    ASSERT_TRUE(driver.tap(page->qrcodeButton()));
    driver.pump(1);
    const auto popUp = driver.find<VIPCardQRCodeView_iPhone>();
    ASSERT_TRUE(popUp);
    EXPECT_EQ(readQRCodeOf(popUp->qrcodeView(), "card-road-qr"), "8812004455");
    popUp->dismiss();
    driver.pump(1);
    expectCalm();
}

// The lucky wheel by its link: one spin on the clock, the result, the prize with its award code as a
// QR code, then the same prize again through the member's prize list.
TEST_F(CardRoadTest, ALotterySpinWinsAPrizeWhoseAwardCodeReadsBackFromTheListToo) {
    // Three awards are offered, and the middle one has id 0 and no goods. The spin below is
    // answered with id 7, the third.
    service.on("lottery/activity", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"lottery_id":77,"lefttimes":2,"rule":"One draw a day",)"
                                  R"("awards":[{"award_id":5,"award_level":"First","award_goods":"Tea set"},)"
                                  R"({"award_id":0,"award_level":"Thanks"},{"award_id":7,"award_level":"Third","award_goods":"Mug"}]})");
    });
    // The log id is 2^32 + 1. If it were cut to 32 bits anywhere on the road it would become 1,
    // and the checks of log_id and logId() would fail.
    service.on("lottery/lottery", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"award_id":7,"log_id":4294967297,"win_msg":"A mug is yours","lefttimes":1})");
    });
    // The same prize is returned whatever log_id is asked for, so the request's parameter has to
    // be checked separately.
    service.on("lottery/award_detail", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"log_id":4294967297,"award_level":"Third","award_goods":"Mug",)"
                                  R"("lottery_time":"2016-06-01 10:00","get":0,"award_code":"AW20160601007"})");
    });
    service.on("lottery/myaward", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"awards":[{"log_id":4294967297,"award_level":"Third","award_goods":"Mug","get":0}]})");
    });

    openLink(Value::dictionary({{"type", Value("lottery")}, {"lottery_id", Value("77")}}));
    const auto wheel = topAs<WheelViewController_iPhone>();
    ASSERT_TRUE(wheel) << topScreen()->className();
    const auto activity = service.requestsTo("lottery/activity");
    ASSERT_EQ(activity.size(), 1u);
    EXPECT_EQ(activity[0].parameters["lottery_id"], "77");
    EXPECT_EQ(activity[0].parameters["mall_id"], "88") << "the nearest store's code";
    EXPECT_EQ(activity[0].parameters["user_id"], "42");

    ASSERT_TRUE(driver.tap(wheel->switchButton()));
    settle(0.05, 1);
    ASSERT_EQ(service.requestsTo("lottery/lottery").size(), 1u);
    EXPECT_EQ(service.requestsTo("lottery/lottery")[0].parameters["lottery_id"], "77");
    // This has to be read before the 9.4 s pump below, which carries the spin to its end.
    EXPECT_TRUE(wheel->isSpinning());
    // Acceleration, cruising and deceleration on the clock, then the pause before the result.
    driver.pump(9.4);
    EXPECT_FALSE(wheel->isSpinning());
    // A separate step from the spin: the wheel is already still after 9.4 s, and this further
    // second brings the result's alert.
    driver.pump(1.0);
    ASSERT_TRUE(driver.find<AlertView_iPhone>());
    driver.savePNG("card-road-wheel-result");
    ASSERT_TRUE(pressAlert(localized("ViewPrize")));
    driver.pump(1);
    settle();
    auto detail = topAs<PrizeDetailViewController_iPhone>();
    ASSERT_TRUE(detail) << topScreen()->className();
    ASSERT_EQ(service.requestsTo("lottery/award_detail").size(), 1u);
    EXPECT_EQ(service.requestsTo("lottery/award_detail")[0].parameters["log_id"], "4294967297");
    auto code = driver.find<PrizeQRCodeTableViewCell_iPhone>();
    ASSERT_TRUE(code);
    EXPECT_EQ(readQRCodeOf(code->qrCodeView(), "card-road-prize"), "AW20160601007");

    // Back to the wheel, and its prize list from the bar.
    stack->popViewControllerAnimated(false);
    driver.pump(1);
    ASSERT_EQ(topScreen(), wheel);
    // The bar's item is tapped by its position, so this step depends on the bar's layout and the
    // screen's width. The check for the prize list page below shows whether the tap landed.
    ASSERT_TRUE(driver.tapAt(CGPointMake(298, 42)));
    driver.pump(1);
    settle();
    const auto prizes = topAs<MyPrizesViewController_iPhone>();
    ASSERT_TRUE(prizes) << topScreen()->className();
    ASSERT_EQ(service.requestsTo("lottery/myaward").size(), 1u);
    EXPECT_EQ(service.requestsTo("lottery/myaward")[0].parameters["user_id"], "42");
    const auto row = driver.find<MyPrizesTableViewCell_iPhone>();
    ASSERT_TRUE(row);
    ASSERT_TRUE(driver.tap(row));
    driver.pump(1);
    settle();
    detail = topAs<PrizeDetailViewController_iPhone>();
    ASSERT_TRUE(detail) << topScreen()->className();
    // Compared as a number here, whereas the first visit checked the id as text in the request.
    EXPECT_EQ(detail->logId(), 4294967297);
    // Looked up again because the earlier cell belonged to the detail page that was popped.
    code = driver.find<PrizeQRCodeTableViewCell_iPhone>();
    ASSERT_TRUE(code);
    EXPECT_EQ(readQRCodeOf(code->qrCodeView(), "card-road-prize-again"), "AW20160601007");
    expectCalm();
}

}  // namespace
