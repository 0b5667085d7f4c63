/*
 * Drives the sheet on which a user takes a merchant's coupons, from sliding in to the handling of
 * the server's reply. openSheet puts a hidden sheet in the window, fills it with records from
 * offered() and shows it; a tap on a row's button then either asks for login or sends one request
 * to kTakePath. The outcome is read from the record's getstatus, the row's button, the tip, the
 * counted change notifications and whether the application ignores touches. Records are shared
 * with the sheet, so a test that keeps one sees what a take writes into it.
 */
#include "coupons/TakeCouponListView_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "coupons/TakeCouponTableViewCell_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "tests/coupons/CouponViewFixture.h"

namespace {

constexpr const char* kTakePath = "/v2.1/coupon/online/receive";

// Builds a record as the server would list it. It is mutable because a successful take writes the
// new getstatus into it. The merchant id is 2^32 + 1, so cutting it to 32 bits anywhere would
// leave 1.
Value offered(const char* status, long long templateId, Value keyNo = 20, const char* type = "fullred") {
    return Value::mutableDictionary({{"key_no", keyNo},
                                     {"type", type},
                                     {"coupon_content", "Over 199"},
                                     {"cp_use_start_time", "2016-05-01 00:00:00"},
                                     {"cp_use_end_time", "2016-05-31 23:59:59"},
                                     {"getstatus", status},
                                     {"templateId", templateId},
                                     {"merchantId", 4294967297LL}});
}

class TakeCouponSheetTest : public CouponViewFixture {
protected:
    // The base set-up has to run first, as the driver is used right after it. The white screen
    // gives the dimming a known colour to work on, which the screenshot test measures.
    void SetUp() override {
        CouponViewFixture::SetUp();
        auto screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
        screen->setBackgroundColor(UIColor::whiteColor());
        driver.showView(screen);
        // The block holds a bare pointer to this fixture, so it must not outlive it; the token is
        // kept for TearDown to remove it.
        observer = NSNotificationCenter::defaultCenter().addObserverForName(
            "userCouponsDidChangeNotificationName", nullptr, [this](const NSNotification&) { ++couponChanges; });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(observer);
        CouponViewFixture::TearDown();
    }

    // As the goods detail and the cart keep it: one sheet in the window, hidden, shown on demand.
    std::shared_ptr<TakeCouponListView_iPhone> openSheet(const Value& list, int64_t merchantId = 4294967297LL) {
        auto sheet = make<TakeCouponListView_iPhone>(&UIView::initWithFrame, driver.window()->bounds());
        sheet->setHidden(true);
        driver.window()->addSubview(sheet);
        // Records and merchant id are set before show(), so the first rows laid out already have
        // them. The merchant id is given apart from the records' own merchantId, and it is this
        // one that a take sends.
        sheet->setDataSource(list);
        sheet->setMerchantId(merchantId);
        sheet->show();
        // Runs the slide-in to its end, so callers can compare final frames and tap rows at rest.
        driver.pump(0.3);
        return sheet;
    }
    static std::shared_ptr<TakeCouponTableViewCell_iPhone> row(const std::shared_ptr<TakeCouponListView_iPhone>& sheet,
                                                              NSInteger index) {
        // The row on screen, else one the sheet makes for it as the table would.
        auto shown = sheet->tableView()->cellForRowAtIndexPath(NSIndexPath(index, 0));
        // A cell made this way is not placed by the table, so its texts, tag and button state can
        // be checked but not its frame.
        if (!shown) shown = sheet->cellForRowAtIndexPath(*sheet->tableView(), NSIndexPath(index, 0));
        return std::dynamic_pointer_cast<TakeCouponTableViewCell_iPhone>(shown);
    }
    static std::string buttonTitle(const std::shared_ptr<UIButton>& button) {
        return button->currentTitle().value_or("");
    }
    // Until the reply has been handled, then past the wait box's fading out.
    bool waitForReply(const std::shared_ptr<TakeCouponListView_iPhone>& sheet) {
        // Call it only after a tap that has started a take: if isTaking() is already false, the
        // condition holds at once and nothing is waited for.
        const bool replied = driver.runUntil([&] { return !sheet->isTaking(); });
        driver.pump(0.5);
        return replied;
    }
    static bool tipShows(const std::string& text) {
        // The HUD is one shared object, so its text alone proves little; it has to be visible as
        // well.
        const auto tip = TipsHUD_iPhone::sharedHUD();
        return tip->isVisible() && tip->tipsLabel()->text() == text;
    }

    uint64_t observer = 0;
    int couponChanges = 0;
};

TEST_F(TakeCouponSheetTest, SlidesUpOverADimmedWindowAndGoesByTheCloseButtonOrTheBackground) {
    for (bool byBackground : {false, true}) {
        SCOPED_TRACE(byBackground);
        auto sheet = openSheet(Value::array({offered("canget", 12)}));
        EXPECT_FALSE(sheet->isHidden());
        // The panel is 400 high and sits on the bottom edge, so its top is at 568 - 400 = 168. The
        // title bar takes 44 of that and the table the other 356.
        EXPECT_EQ(sheet->panelView()->frame(), CGRectMake(0, 568 - 400, 320, 400));
        EXPECT_DOUBLE_EQ(sheet->backgroundButton()->alpha(), 1);
        EXPECT_EQ(sheet->titleLabel()->text(), localized("TakeTheCoupons"));
        EXPECT_EQ(sheet->tableView()->frame(), CGRectMake(0, 44, 320, 356));
        // The close button's touch area reaches beyond its icon, centred 30 points from the right.
        const CGRect close = sheet->closeButton()->frame();
        EXPECT_DOUBLE_EQ(CGRectGetMidX(close), 290);
        EXPECT_DOUBLE_EQ(CGRectGetMidY(close), 22);
        EXPECT_GE(close.size.height, 28);

        // The point (160, 80) lies above the panel's top at 168, so the tap meets the background
        // button.
        EXPECT_TRUE(byBackground ? driver.tapAt(CGPointMake(160, 80)) : driver.tap(sheet->closeButton()));
        // The two pumps bracket a closing time of 0.3 seconds: at 0.29 the sheet must still be
        // there, at 0.31 it must be hidden.
        driver.pump(0.29);
        EXPECT_FALSE(sheet->isHidden());
        driver.pump(0.02);
        EXPECT_TRUE(sheet->isHidden());
        // The closed panel rests 50 points below the window's bottom edge, at 618.
        EXPECT_DOUBLE_EQ(sheet->panelView()->frame().origin.y, 568 + 50);
        // Taken out so that the second pass does not tap into the first pass's sheet.
        sheet->removeFromSuperview();
    }
}

// The close is interrupted after 0.1 of its 0.3 seconds. The following 0.5 seconds run past the
// moment it would have ended, so an end step of the old close that still hid the sheet would be
// caught.
TEST_F(TakeCouponSheetTest, ShowingAgainWhileItClosesKeepsItOpen) {
    auto sheet = openSheet(Value::array({offered("canget", 12)}));
    sheet->dismiss();
    driver.pump(0.1);
    sheet->show();
    driver.pump(0.5);
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_DOUBLE_EQ(sheet->panelView()->frame().origin.y, 168);
}

TEST_F(TakeCouponSheetTest, RowsShowValueUnitConditionValidityAndTheStateOfTheirButton) {
    struct Case {
        Value record;
        std::string value, condition, validity, button;
        bool enabled;
    };
    const std::string yuan = localized("Yuan");
    // The type chooses the unit after the value, and an unknown type such as "other" gets none. A
    // record without a value shows no unit either, so the label stays empty. The validity keeps
    // only the date part of both times: "2016-05-01 00:00:00" becomes "2016-05-01".
    const Case cases[] = {
        {offered("canget", 1), "20" + yuan, "Over 199", "2016-05-01-2016-05-31", localized("Take"), true},
        {offered("hasget", 2, 8.5, "discount"), "8.5" + localized("Dis."), "Over 199", "2016-05-01-2016-05-31",
         localized("HasTake"), false},
        {offered("getover", 3, 2, "change"), "2" + localized("Fold"), "Over 199", "2016-05-01-2016-05-31",
         localized("HasBeenRobbed"), false},
        {offered("canget", 4, 9, "other"), "9", "Over 199", "2016-05-01-2016-05-31", localized("Take"), true},
        {offered("canget", 5, Value()), "", "Over 199", "2016-05-01-2016-05-31", localized("Take"), true},
        // Past the list's shape: no record shows an empty row.
        {Value::null(), "", "", "", localized("Take"), true},
        {"coupon", "", "", "", localized("Take"), true},
        {Value::dictionary({{"key_no", Value::array({1})}, {"coupon_content", Value::dictionary({})}}), "", "", "",
         localized("Take"), true},
    };
    Value list = Value::mutableArray();
    for (const Case& c : cases) list.addObject(c.record);
    auto sheet = openSheet(list);
    // Malformed records keep their rows. Dropping one would shift the rows against the list, and
    // the button's tag, which is the row number, would then point at the wrong record.
    ASSERT_EQ(sheet->tableView()->numberOfRowsInSection(0), 8);
    for (NSInteger i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        auto cell = row(sheet, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->valueLabel()->text(), c.value);
        EXPECT_EQ(cell->conditionLabel()->text(), c.condition);
        EXPECT_EQ(cell->validityLabel()->text(), c.validity);
        EXPECT_EQ(buttonTitle(cell->existingOperateButton()), c.button);
        EXPECT_EQ(cell->existingOperateButton()->isEnabled(), c.enabled);
        EXPECT_EQ(cell->existingOperateButton()->tag(), i);
        // Rows the table shows are 90 high, the button centred in them.
        if (i < 4) {
            // The table's 356 points at 90 a row show rows 0 to 3, the last one cut to 86; row 4
            // would start at 360. The button's y is (90 - 30) / 2 = 30, and its right edge stays
            // 16 points from the side.
            EXPECT_EQ(cell->existingOperateButton()->frame(), CGRectMake(320 - 96, 30, 80, 30));
        }
    }
    // A state the button does not know leaves it as a fresh row shows it, whatever the row showed before.
    auto reused = row(sheet, 1);
    // Row 1 last showed a taken coupon with its button disabled, so both the title and the enabled
    // state have to be reset here.
    reused->setCouponInfo(offered("soon", 9));
    EXPECT_TRUE(reused->existingOperateButton()->isEnabled());
    EXPECT_EQ(buttonTitle(reused->existingOperateButton()), localized("Take"));
}

TEST_F(TakeCouponSheetTest, AnEmptyListSaysSoUnderTheTitle) {
    // An empty array, a default value and a plain text must all count as no coupons.
    for (const Value& list : {Value::array(), Value(), Value("no list")}) {
        auto sheet = openSheet(list);
        EXPECT_EQ(sheet->tableView()->numberOfRowsInSection(0), 0);
        // The message is in the section's footer, which fills the whole height of the table when
        // there are no rows.
        EXPECT_EQ(sheet->tableView()->rectForFooterInSection(0).size.height, 356);
        EXPECT_TRUE(driver.isOnScreen(driver.findText(localized("HaveNoCoupons"))));
        // Otherwise the next pass could find this sheet's message instead of its own.
        sheet->removeFromSuperview();
    }
}

// No signIn() here: the tap must ask for login once, close the sheet and stop before any request
// or lock on touches.
TEST_F(TakeCouponSheetTest, TakingWhileSignedOutClosesTheSheetAndAsksForLogin) {
    auto sheet = openSheet(Value::array({offered("canget", 12)}));
    ASSERT_TRUE(driver.tap(row(sheet, 0)->existingOperateButton()));
    EXPECT_EQ(delegate->loginQuestions, std::vector<bool>{true});
    driver.pump(0.3);
    EXPECT_TRUE(sheet->isHidden());
    EXPECT_FALSE(sheet->isTaking());
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(TakeCouponSheetTest, ATakeChangesTheCallersRecordAndTellsEveryone) {
    signIn(42, "t0k");
    // The reply is held for one second of the driver's clock, which leaves time to look at the
    // state between tap and answer.
    standIn.on(kTakePath, [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"getstatus":"hasget","message":"Coupon taken"})").delayedOnClock(1);
    });
    Value first = offered("canget", 12);
    Value second = offered("canget", 13);
    // The sheet's merchant id 77 differs from the one in the records, so the request shows which
    // of the two was sent.
    auto sheet = openSheet(Value::array({first, second}), 77);
    // Opened a second time, its rows are handed out again: a tap still takes once.
    sheet->dismiss();
    driver.pump(0.3);
    sheet->show();
    driver.pump(0.3);
    ASSERT_TRUE(driver.tap(row(sheet, 1)->existingOperateButton()));

    // While the reply is on its way the application takes no touches and the wait box shows.
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    EXPECT_TRUE(ProgressHUD_iPhone::sharedHUD()->isVisible());
    EXPECT_EQ(ProgressHUD_iPhone::sharedHUD()->tipsLabel()->text(), localized("OperatingPleaseWait"));
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(1);
    ASSERT_TRUE(waitForReply(sheet));

    // A button that got its action added again when the sheet reopened would send two requests
    // here.
    ASSERT_EQ(standIn.requestsTo(kTakePath).size(), 1u);
    const StandInRequest request = standIn.lastRequest();
    EXPECT_EQ(request.path, kTakePath);
    EXPECT_EQ(request.parameterText, "member_id=42&access_token=t0k&merchant_id=77&template_id=13");
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->isVisible());
    // The test's own variable sees the change because the sheet works on the same record, not on a
    // copy. The untouched first record shows that only the tapped row was written.
    EXPECT_EQ(second["getstatus"].stringValue(), "hasget") << "the opener's own record";
    EXPECT_EQ(first["getstatus"].stringValue(), "canget");
    EXPECT_EQ(couponChanges, 1);
    const auto events = LocalAnalytics::entries();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["id"].stringValue(), "EVENT_GET_COUPONS");
    EXPECT_TRUE(tipShows("Coupon taken"));
    EXPECT_EQ(TipsHUD_iPhone::sharedHUD()->icon(), UIImage::imageNamed(TipsHUD_iPhone::iconNameForType(3)));
    // The button is fetched anew, since the table may have replaced the cell after the take.
    const auto button = row(sheet, 1)->existingOperateButton();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(buttonTitle(button), localized("HasTake"));
}

// The reply's code decides, not its getstatus: the refused case carries "hasget" with code 300 and
// must leave the record alone. Code 200 without a usable state still counts as a take and
// notifies, yet the record stays "canget" because there is no text to write into it.
TEST_F(TakeCouponSheetTest, ARefusedOrFailedTakeChangesNothingAndFreesTheTouches) {
    signIn(42, "");
    struct Case {
        const char* name;
        StandInReply reply;
        const char* tip;   // nullptr: no tip
        int changes;
    };
    const Case cases[] = {
        {"refused", StandInReply::json(R"({"code":300,"message":"Limit reached","getstatus":"hasget"})"), "Limit reached",
         0},
        {"taken without a state", StandInReply::json(R"({"code":200,"message":"Done"})"), "Done", 1},
        {"taken with a state of the wrong kind", StandInReply::json(R"({"code":200,"getstatus":7,"message":"Done"})"),
         "Done", 1},
        {"server failure", StandInReply::status(500), nullptr, 0},
        {"not JSON", StandInReply::text("<html>"), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tip HUD is shared, so a tip left from the previous case could pass for this one's.
        TipsHUD_iPhone::resetForTesting();
        couponChanges = 0;
        standIn.on(kTakePath, [reply = c.reply](const StandInRequest&) { return reply; });
        Value record = offered("canget", 12);
        auto sheet = openSheet(Value::array({record}));
        ASSERT_TRUE(driver.tap(row(sheet, 0)->existingOperateButton()));
        ASSERT_TRUE(waitForReply(sheet));
        EXPECT_FALSE(app.isIgnoringInteractionEvents());
        EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->isVisible());
        EXPECT_EQ(record["getstatus"].stringValue(), "canget");
        EXPECT_TRUE(row(sheet, 0)->existingOperateButton()->isEnabled());
        EXPECT_EQ(couponChanges, c.changes);
        // Null and "" both stand for no visible tip.
        if (c.tip && *c.tip) EXPECT_TRUE(tipShows(c.tip));
        else EXPECT_FALSE(TipsHUD_iPhone::sharedHUD()->isVisible());
        // An empty token is still sent as an empty parameter, and being signed in with one does
        // not lead to the login question.
        EXPECT_EQ(standIn.requestsTo(kTakePath).back().parameters["access_token"], "");
        sheet->removeFromSuperview();
        driver.pump(2.5);
    }
}

// Signed in, so login is not what stops the take. Row 1 holds a text instead of a record, while
// tags 5 and -1 fall outside the two rows; the action finds its record by the tag, so it has to
// check both the range and the kind.
TEST_F(TakeCouponSheetTest, ATakeOfARowPastTheListSendsNothing) {
    signIn(42, "t");
    Value list = Value::mutableArray({offered("canget", 12), "not a coupon"});
    auto sheet = openSheet(list);
    auto button = row(sheet, 1)->existingOperateButton();
    ASSERT_TRUE(driver.tap(button));
    button->setTag(5);
    sheet->takeCouponAction(*button);
    button->setTag(-1);
    sheet->takeCouponAction(*button);
    EXPECT_FALSE(sheet->isTaking());
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(TakeCouponSheetTest, ASheetFreedWhileTakingFreesTheTouchesAndTheTakeStillCounts) {
    signIn(42, "t");
    standIn.on(kTakePath, [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"getstatus":"hasget","message":"Coupon taken"})").delayedOnClock(1);
    });
    Value record = offered("canget", 12);
    auto sheet = openSheet(Value::array({record}));
    ASSERT_TRUE(driver.tap(row(sheet, 0)->existingOperateButton()));
    ASSERT_TRUE(app.isIgnoringInteractionEvents());
    sheet->removeFromSuperview();
    // Drops the test's last reference, so the sheet goes away while its request is still running.
    // This works only if the pending request does not keep the sheet alive, and the lock on
    // touches has to be lifted at that moment, not when the reply comes.
    sheet.reset();
    EXPECT_FALSE(app.isIgnoringInteractionEvents());

    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(1);
    // There is no sheet left to ask with waitForReply(), so the notification marks the end of the
    // take.
    ASSERT_TRUE(driver.runUntil([&] { return couponChanges == 1; }));
    driver.pump(0.5);
    EXPECT_EQ(record["getstatus"].stringValue(), "hasget");
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->isVisible());
}

TEST_F(TakeCouponSheetTest, TheSheetOnScreen) {
    auto sheet = openSheet(Value::array({offered("canget", 1), offered("hasget", 2, 8.5, "discount"),
                                         offered("getover", 3, 2, "change")}));
    const SavedScreen saved(driver.savePNG("take-coupon-sheet"));
    ASSERT_TRUE(saved.loaded());
    // Dimmed above the panel, white panel, red value and take title on the open row.
    const Pixel dim = saved.at(160, 80);
    // The white screen behind would read 255 without the dimming layer.
    EXPECT_TRUE(dim.red < 200 && dim.red > 150) << dim.red;
    // Two points below the panel's top at 168, so this pixel belongs to the panel.
    EXPECT_TRUE(isWhitePixel(saved.at(160, 170)));
    // The counts are loose lower bounds, as the exact number of red pixels depends on how the text
    // is drawn.
    EXPECT_GT(saved.count(SavedScreen::frameOf(row(sheet, 0)->valueLabel()), isRedPixel), 40);
    EXPECT_GT(saved.count(SavedScreen::frameOf(row(sheet, 0)->existingOperateButton()), isRedPixel), 20);
    // Row 1 is already taken, so its disabled button must show no red at all.
    EXPECT_EQ(saved.count(SavedScreen::frameOf(row(sheet, 1)->existingOperateButton()), isRedPixel), 0);
}

}  // namespace
