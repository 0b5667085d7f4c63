/*
 * Checks the VIP card page in two ways: its static functions that pick a picture, decide whether a
 * card is bound and format amounts are called with parsed records, and the whole page is run
 * against canned replies. A screen test sets the guide flag and the card reply first, then signs
 * in and pushes the page, which loads the card as it appears. Later steps swap the canned reply
 * and reload, so each answer must be replaced before the action that asks for it. Layout and the
 * QR code are verified on saved screenshots.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "coupons/VIPCardQRCodeView_iPhone.h"
#include "coupons/VipCardsViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/coupons/CouponScreenFixture.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/core/SavedScreen.h"

namespace {

// An empty screen that takes the place of the binding form. SetUp registers it under the form's
// class name, so when the page opens the form by name the test can recognise this type on top.
class RecordingBindingForm : public BaseViewController_iPhone {};

// Parses a JSON text into a Value, so the static functions get records of the kind a server reply
// yields, wrong types included.
Value record(const std::string& json) { return Value::JSONObjectWithData(json); }

class VipCardsTest : public CouponScreenFixture {
protected:
    static constexpr const char* kCardInfo = "/v2.1/member/fetch/cardinfo";
    static constexpr const char* kUnbind = "/v2.1/member/unbind/card";

    void SetUp() override {
        CouponScreenFixture::SetUp();
        Class::registerClass<RecordingBindingForm>("BindingVipCardViewController_iPhone");
    }
    // Pastes the card in as raw JSON, so a test controls the exact spelling of numbers, strings
    // and null.
    void answerCard(const std::string& card) { answerJSON(kCardInfo, R"({"code":200,"card":)" + card + "}"); }
    // Signs in first because the card request carries the member's id, 42 for this member. On
    // return the first load has been answered and laid out.
    std::shared_ptr<VipCardsViewController_iPhone> showCard() {
        signInMember();
        auto screen = pushInNavigation(make<VipCardsViewController_iPhone>());
        settle();
        return screen;
    }
    // Looks in the key window and not in the page's view, since the guide lies over the whole
    // window. Returns null when there is no key window or no guide.
    std::shared_ptr<UIView> guide() const {
        const auto window = UIApplication::sharedApplication()->keyWindow();
        return window ? window->viewWithTag(VipCardsViewController_iPhone::kGuideTag) : nullptr;
    }
    static constexpr const char* kGoldCard =
        R"({"card_status":1,"card_level":3,"card_isbind":2,"card_no":"8812004455","card_score":120.00,)"
        R"("vipExpdate":"20171231","card_balance":1234.5,"consume_balance":2.675,"consume_score":35,)"
        R"("store_name":"Riverside Mall","consume_time":"2016-05-30 14:20:05"})";
};

TEST_F(VipCardsTest, PicturesBoundTestAndAmountsFollowTheRecord) {
    struct Picture {
        const char* record;
        CGFloat height;
        const char* name;
    };
    // Status 1 lets the level choose the picture; status 2 or no status gives the picture for no
    // card. A height of 667 adds the _750h ending, while 568 and 736 do not. An unknown level
    // gives an empty name. In the last row the status is a string and still counts as 1: the
    // result is the empty name of an unreadable level, not image_card_no.
    for (const Picture& c : std::vector<Picture>{
             {R"({"card_status":1,"card_level":1})", 568, "image_card_wei"},
             {R"({"card_status":1,"card_level":2})", 736, "image_card_yin"},
             {R"({"card_status":1,"card_level":3})", 667, "image_card_jin_750h"},
             {R"({"card_status":1,"card_level":4})", 568, ""},
             {R"({"card_status":2,"card_level":3})", 568, "image_card_no"},
             {R"({})", 667, "image_card_no_750h"},
             {R"({"card_status":"1","card_level":[1]})", 568, ""},
         }) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(VipCardsViewController_iPhone::cardImageName(record(c.record), c.height), c.name);
    }
    struct Bound {
        const char* record;
        bool bound;
    };
    // card_isbind decides when it is there: level 3 with value 1 is unbound, and level 1 with
    // value 2 is bound. Without it the level decides, so level 1 is unbound and level 2 bound. An
    // empty record is unbound.
    for (const Bound& c : std::vector<Bound>{{R"({"card_level":1})", false},
                                             {R"({"card_level":2})", true},
                                             {R"({"card_level":3,"card_isbind":1})", false},
                                             {R"({"card_level":1,"card_isbind":2})", true},
                                             {R"({})", false}}) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(VipCardsViewController_iPhone::isBound(record(c.record)), c.bound);
    }
    struct Amount {
        const char* value;
        const char* money;
        const char* score;
    };
    // Amounts are rounded half up on their decimal digits. As doubles 2.675 and 1.005 lie just
    // below the half, so plain binary rounding would give 2.67 and 1.00 and not 2.68 and 1.01.
    // Trailing zeros go, money gets thousands separators and score does not, numeric strings are
    // read as numbers, and null or other text gives 0.
    for (const Amount& c : std::vector<Amount>{{"2.675", "2.68", "2.68"},
                                               {"1234.5", "1,234.5", "1234.5"},
                                               {"12", "12", "12"},
                                               {"120.00", "120", "120"},
                                               {"1.005", "1.01", "1.01"},
                                               {"null", "0", "0"},
                                               {"\"abc\"", "0", "0"},
                                               {"1234567.891", "1,234,567.89", "1234567.89"},
                                               {"3000000000", "3,000,000,000", "3000000000"},   // past 32 bits
                                               {"\"12345678901.5\"", "12,345,678,901.5", "12345678901.5"}}) {
        SCOPED_TRACE(c.value);
        // Wraps the value in an array and takes its first element, so a bare number, string or
        // null passes through the parser as part of a larger JSON text.
        const Value v = record(std::string("[") + c.value + "]")[0];
        EXPECT_EQ(VipCardsViewController_iPhone::moneyText(v), c.money);
        EXPECT_EQ(VipCardsViewController_iPhone::scoreText(v), c.score);
    }
}

// A missing card, an empty one, an array and a string must all be treated as no card. Amounts then
// read 0 while the text labels stay empty, and binding is offered.
TEST_F(VipCardsTest, WithoutACardThePageOffersBindingAndTheGuideOnlyOnce) {
    for (const char* reply : {R"({"code":200})", R"({"code":200,"card":{}})", R"({"code":200,"card":[1,2]})",
                              R"({"code":200,"card":"gold"})"}) {
        SCOPED_TRACE(reply);
        // Reset for each reply, because showing the guide sets the flag and the next round would
        // otherwise find no guide.
        NSUserDefaults::standardUserDefaults()->setBool(false, "hasGuideShowed");
        answerJSON(kCardInfo, reply);
        const auto screen = showCard();
        const auto requests = standIn.requestsTo(kCardInfo);
        ASSERT_FALSE(requests.empty());
        // The log still holds the requests of earlier rounds, so the last one is the one this page
        // sent.
        EXPECT_EQ(requests.back().parameters["member_id"], "42");
        EXPECT_EQ(screen->cardImageNameShown(), "image_card_no");
        EXPECT_TRUE(screen->cardNoBgView()->isHidden());
        EXPECT_EQ(screen->totalIntegralLabel()->text(), "0");
        EXPECT_EQ(screen->balanceLabel()->text(), "￥0");
        EXPECT_EQ(screen->amountLabel()->text(), "￥0");
        for (const auto& label : {screen->validityLabel(), screen->integralLabel(), screen->storeNameLabel(), screen->dateLabel()})
            EXPECT_EQ(label->text(), "");
        ASSERT_TRUE(guide()) << "the first offer of binding lays the guide over the window";
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("hasGuideShowed"));
        if (std::string(reply).find("[1,2]") != std::string::npos) {
            // The empty card's picture with no strip across it, under the guide's 70 % black.
            const SavedScreen shot(driver.savePNG("vip-card-none"));
            ASSERT_TRUE(shot.loaded());
            const CGRect card = SavedScreen::frameOf(screen->cardBgView());
            // The strip would cover the bottom 40 points of the picture. One sample is 46 points
            // above the bottom edge, just outside it, and the other 37, just inside; nearly equal
            // colours mean no strip is drawn.
            const Pixel above = shot.at(CGRectGetMidX(card) - 60, CGRectGetMaxY(card) - 46);
            const Pixel low = shot.at(CGRectGetMidX(card) - 60, CGRectGetMaxY(card) - 37);
            EXPECT_NEAR(low.red, above.red, 6);
            EXPECT_NEAR(low.green, above.green, 6);
            // Black at 70 % leaves at most 30 % of a channel, 76.5 out of 255, and 8 is added as
            // tolerance.
            EXPECT_LT(above.red, 255 * 0.3 + 8) << "darkened by the guide";
        }
        ASSERT_TRUE(driver.tap(guide()));
        driver.runUntilIdle();
        EXPECT_FALSE(guide()) << "a tap removes the guide";
        // Back on screen after the form: reloaded, offering binding again, without the guide.
        ASSERT_TRUE(driver.tapText(localized("BindingVIPCard")));
        driver.pump(1);
        EXPECT_TRUE(topAs<RecordingBindingForm>());
        // Counted while the form is on top, so the difference after going back is exactly the one
        // reload made when the page reappears.
        const size_t before = standIn.requestsTo(kCardInfo).size();
        navigation->popViewControllerAnimated(false);
        settle();
        EXPECT_EQ(standIn.requestsTo(kCardInfo).size(), before + 1);
        EXPECT_FALSE(guide());
        EXPECT_TRUE(driver.find<UIView>(ViewQuery::text(localized("BindingVIPCard"))));
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Checks one bound card from its labels to its pixels and then unbinds it. The flag is set
// beforehand so that the guide cannot darken the screenshot.
TEST_F(VipCardsTest, AGoldCardShowsItsValuesItsStripAndUnbindsOnlyWhenConfirmed) {
    NSUserDefaults::standardUserDefaults()->setBool(true, "hasGuideShowed");
    answerCard(kGoldCard);
    standIn.on(kUnbind, [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    const auto screen = showCard();
    EXPECT_EQ(screen->cardImageNameShown(), "image_card_jin");
    EXPECT_FALSE(screen->cardNoBgView()->isHidden());
    EXPECT_EQ(screen->cardNoLabel()->text(), "NO.8812004455");
    EXPECT_EQ(screen->totalIntegralLabel()->text(), "120");
    EXPECT_EQ(screen->balanceLabel()->text(), "￥1,234.5");
    // consume_balance is 2.675 in the record, so the label also shows that the page uses the
    // half-up rounding tested above.
    EXPECT_EQ(screen->amountLabel()->text(), "￥2.68");
    EXPECT_EQ(screen->integralLabel()->text(), "35" + localized("Integral"));
    EXPECT_EQ(screen->storeNameLabel()->text(), "Riverside Mall");
    EXPECT_FALSE(screen->validityLabel()->text().empty());
    EXPECT_FALSE(screen->dateLabel()->text().empty());
    EXPECT_FALSE(guide());

    // The strip: the bottom 40 points of the picture, white at 30 % over the card.
    const std::string path = driver.savePNG("vip-card-gold");
    const SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    const CGRect card = SavedScreen::frameOf(screen->cardBgView());
    const CGRect strip = SavedScreen::frameOf(screen->cardNoBgView());
    EXPECT_DOUBLE_EQ(strip.size.height, VipCardsViewController_iPhone::kStripHeight);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(strip), CGRectGetMaxY(card));
    const Pixel above = shot.at(CGRectGetMidX(card) - 60, CGRectGetMinY(strip) - 6);
    const Pixel inside = shot.at(CGRectGetMidX(card) - 60, CGRectGetMinY(strip) + 3);
    // White at 30 % moves each channel three tenths of the way to 255: a value of 100 above the
    // strip should read about 146.5 inside it, within 4.
    EXPECT_NEAR(inside.red, above.red + (255 - above.red) * 0.3, 4);
    EXPECT_NEAR(inside.blue, above.blue + (255 - above.blue) * 0.3, 4);

    // Cancelled: nothing sent. Confirmed: unbound, then reloaded.
    ASSERT_TRUE(driver.tapText(localized("UnbindingVIPCard")));
    ASSERT_TRUE(pressAlert(localized("Cancel")));
    settle();
    EXPECT_TRUE(standIn.requestsTo(kUnbind).empty());
    const size_t loads = standIn.requestsTo(kCardInfo).size();
    // Put in place before confirming, because the page reloads once the unbinding succeeds. This
    // card has level 1 and no card_isbind, so it counts as unbound and the page must offer binding
    // again.
    answerCard(R"({"card_status":1,"card_level":1,"card_no":"8812004455"})");
    ASSERT_TRUE(driver.tapText(localized("UnbindingVIPCard")));
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    settle();
    ASSERT_EQ(standIn.requestsTo(kUnbind).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kUnbind)[0].parameters["member_id"], "42");
    EXPECT_EQ(standIn.requestsTo(kCardInfo).size(), loads + 1);
    EXPECT_EQ(screen->cardImageNameShown(), "image_card_wei");
    EXPECT_TRUE(driver.find<UIView>(ViewQuery::text(localized("BindingVIPCard"))));
}

// The card is loaded once, then a reload and an unbinding are refused in turn. Each refusal must
// show the server's message; the failed reload must leave the loaded values on screen, and the
// progress display must not stay up afterwards.
TEST_F(VipCardsTest, AFailedReplyKeepsTheCardAndSaysWhy) {
    NSUserDefaults::standardUserDefaults()->setBool(true, "hasGuideShowed");
    answerCard(kGoldCard);
    const auto screen = showCard();
    answerJSON(kCardInfo, R"({"code":500,"message":"Card service asleep"})");
    screen->refreshData();
    settle();
    EXPECT_EQ(tipText(), "Card service asleep");
    EXPECT_EQ(screen->cardNoLabel()->text(), "NO.8812004455");
    EXPECT_EQ(screen->balanceLabel()->text(), "￥1,234.5");
    standIn.on(kUnbind, [](const StandInRequest&) { return Reply::json(R"({"code":400,"message":"Still in use"})"); });
    ASSERT_TRUE(driver.tapText(localized("UnbindingVIPCard")));
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    settle();
    EXPECT_EQ(tipText(), "Still in use");
    EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->isVisible());
}

// A card number must reach the QR code digit for digit. 9007199254740993 is beyond what a double
// holds exactly but fits 64 bits, so it must survive. 12345678901234567890 is above the signed
// 64-bit limit of 9223372036854775807 and is left as a floating value, whose digits could name
// another card; it gets no code, and neither does null.
TEST_F(VipCardsTest, TheQRButtonShowsTheExactCardNumberAndNoneForAFloatingOne) {
    NSUserDefaults::standardUserDefaults()->setBool(true, "hasGuideShowed");
    struct Case {
        const char* cardNo;
        std::string read;
    };
    for (const Case& c : std::vector<Case>{{"9007199254740993", "9007199254740993"},
                                           {"\"8812004455\"", "8812004455"},
                                           {"12345678901234567890", ""},
                                           {"null", ""}}) {
        SCOPED_TRACE(c.cardNo);
        answerCard(std::string(R"({"card_status":1,"card_level":2,"card_no":)") + c.cardNo + "}");
        const auto screen = showCard();
        ASSERT_TRUE(driver.tap(screen->qrcodeButton()));
        driver.pump(1);
        const auto popUp = driver.find<VIPCardQRCodeView_iPhone>();
        ASSERT_TRUE(popUp);
        if (c.read.empty()) {
            // The pop-up still opens, just with no picture in it.
            EXPECT_FALSE(popUp->qrcodeView()->image()) << "no QR code naming another card";
        } else {
            const std::string path = driver.savePNG("vip-card-qr");
            const auto picture = UIImage::imageWithContentsOfFile(path);
            ASSERT_TRUE(picture);
            const CGRect code = SavedScreen::frameOf(popUp->qrcodeView());
            // The saved picture has two pixels to a point, so the frame is doubled before the code
            // is cut out and read.
            EXPECT_EQ(readQRCode(picture, CGRectMake(code.origin.x * 2, code.origin.y * 2, code.size.width * 2, code.size.height * 2)),
                      c.read);
        }
        // Closes the pop-up and the page, so the search by type in the next round cannot find this
        // one.
        popUp->dismiss();
        driver.pump(1);
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

}  // namespace
