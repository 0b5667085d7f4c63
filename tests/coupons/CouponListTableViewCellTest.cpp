/*
 * Checks the coupon ticket cell by giving it a cell type and a coupon record and reading back the
 * texts, frames, images and colours it ends up with. Records come from coupon(), a filled-in
 * record whose fields a test overrides, and cells from CouponTicketTest::cell(), which sets frame,
 * button, type and record and then lays out. Many tests walk a table of cases with a fresh cell
 * per row, while a few give one cell a second record to see what carries over. The last test puts
 * four tickets on a screen, saves it as a picture and counts coloured pixels. Positions are in
 * points on a ticket 320 wide.
 */
#include "coupons/CouponListTableViewCell_iPhone.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/coupons/CouponViewFixture.h"

namespace {

// Left alone, this is a ￥50 coupon that can be taken and is half gone (50 of 100). A test names
// just the fields it cares about; passing Value() puts an empty value over the default, which is
// how a test takes a field away.
Value coupon(std::initializer_list<std::pair<std::string, Value>> fields) {
    Value record = Value::mutableDictionary({{"cpid", 5},
                                            {"type", "fullred"},
                                            {"cp_title", "Spring fashion week"},
                                            {"amount", 50},
                                            {"amount_detail", "Over 299"},
                                            {"cp_use_start_time", "2016-05-01 10:00:00"},
                                            {"cp_use_end_time", "2016-06-30 23:59:59"},
                                            {"cp_totals", 100},
                                            {"cp_geted_number", 50},
                                            {"cp_malls_limit", "All stores"},
                                            {"getstatus", "canget"}});
    // The given fields go in after the defaults and in list order, so a key named twice keeps its
    // last value.
    for (const auto& [key, value] : fields) record.setObject(value, key);
    return record;
}

class CouponTicketTest : public CouponViewFixture {
protected:
    // Asking for operateButton() is what creates the button, so withButton = false yields a ticket
    // without one. The layout is forced at the end so that callers can read frames straight away.
    std::shared_ptr<CouponListTableViewCell_iPhone> cell(int type, const Value& record, bool withButton = true) {
        auto made = make<CouponListTableViewCell_iPhone>(&CouponListTableViewCell_iPhone::initWithStyle,
                                                         UITableViewCellStyle::Default, "coupon");
        made->setFrame(CGRectMake(0, 0, 320, 150));
        if (withButton) made->operateButton();
        made->setCellType(type);
        made->setCouponInfo(record);
        made->layoutIfNeeded();
        return made;
    }
    // A title that was not set reads as "", so a comparison fails cleanly instead of reading an
    // empty optional.
    static std::string title(const std::shared_ptr<UIButton>& button) {
        return button->titleForState(UIControlStateNormal).value_or("");
    }
    // Compares colour values rather than pointers. A null on either side counts as different.
    static bool sameColour(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
        return a && b && a->isEqual(*b);
    }
};

// One record goes through the four cell types, so whatever differs between rows comes from the
// type alone. Types 0 and 1 show how many were taken and keep the title to 320 - 100 - 78 = 142
// points; types 2 and 3 show the scope instead and give the title 320 - 28 - 78 = 214.
TEST_F(CouponTicketTest, EachCellTypeShowsItsOwnParts) {
    struct Case {
        int type;
        bool taken, card, stamp, scope;
        double titleWidth;
        const char* background;
    };
    const Case cases[] = {
        {0, true, false, true, false, 320 - 100 - 78, "image_coupon_bg"},
        {1, true, true, false, false, 320 - 100 - 78, "image_coupon_bg"},
        {2, false, false, true, true, 320 - 28 - 78, "image_coupon_bg"},
        {3, false, false, false, true, 320 - 28 - 78, "image_mycoupon_bg"},
    };
    // A used coupon, so that a stamp is there for the types that show one.
    const Value record = coupon({{"is_used", 1}, {"cp_join_card_type", "1"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto ticket = cell(c.type, record);
        EXPECT_EQ(!ticket->takenCountLabel()->isHidden(), c.taken);
        EXPECT_EQ(!ticket->progressTrack()->isHidden(), c.taken);
        EXPECT_EQ(!ticket->cardLevelIcon()->isHidden(), c.card);
        EXPECT_EQ(!ticket->cardLevelLabel()->isHidden(), c.card);
        EXPECT_EQ(!ticket->stampImageView()->isHidden(), c.stamp);
        EXPECT_EQ(!ticket->scopeLabel()->isHidden(), c.scope);
        EXPECT_EQ(ticket->titleLabel()->frame().size.width, c.titleWidth);
        EXPECT_EQ(ticket->backgroundImageView()->frame().size.height, c.type == 3 ? 146 : 142);
        // Holds for types 1 and 3 as well, where the stamp view is hidden: the picture is chosen
        // from the record, and the type decides only whether it shows.
        EXPECT_EQ(ticket->stampImageView()->image(), UIImage::imageNamed("icon_coupon_use"));
        ASSERT_TRUE(ticket->backgroundImageView()->image());
        // Sizes are compared, not image objects, so the cell may use an image of its own as long
        // as it measures the same as the named one.
        EXPECT_EQ(ticket->backgroundImageView()->image()->size(),
                  UIImage::imageNamed(c.background)->size());
    }
}

// The ticket fills itself on whichever of the two setters completes the pair. The record comes
// first here, the reverse of the order in cell(), so both orders are covered; -1 stands for a type
// not yet set.
TEST_F(CouponTicketTest, NothingIsLaidOutUntilBothTypeAndRecordAreSet) {
    auto ticket = make<CouponListTableViewCell_iPhone>(&CouponListTableViewCell_iPhone::initWithStyle,
                                                       UITableViewCellStyle::Default, "coupon");
    EXPECT_EQ(ticket->cellType(), -1);
    ticket->setCouponInfo(coupon({}));
    EXPECT_EQ(ticket->titleLabel()->text(), "");
    ticket->setCellType(0);
    EXPECT_EQ(ticket->titleLabel()->text(), "Spring fashion week");
}

// The yuan sign goes in front of the number and the translated units go behind it, and just that
// part gets the other font. In "8.5" plus the discount word the unit starts at 3, after three
// characters. With no "amount" the number comes from "key_no"; with neither, or with an array for
// an amount, the text is empty. A kind the cell does not know, such as "gift", keeps its bare
// number without a name or a unit.
TEST_F(CouponTicketTest, TheValueCarriesItsKindsUnitInTheSmallerFont) {
    struct Case {
        Value type, cpType, amount, keyNo;
        std::string kind, text;
        NSRange unit;
    };
    // The words are read in the language the test runs in, and their lengths are taken with
    // NSString::length because ranges count UTF-16 units, not bytes: "￥" is one unit but three
    // bytes in a std::string.
    const std::string dis = localized("Dis."), fold = localized("Fold");
    const Case cases[] = {
        {"fullred", Value(), 50, Value(), localized("FullReduceCard"), "￥50", NSMakeRange(0, 1)},
        {"cash", Value(), Value(), "20", localized("WillfulnessCard"), "￥20", NSMakeRange(0, 1)},
        {"discount", Value(), 8.5, Value(), localized("DiscountCard"), "8.5" + dis, NSMakeRange(3, NSString::length(dis))},
        {"change", Value(), Value(), 3, localized("ExchangeCard"), "3" + fold, NSMakeRange(1, NSString::length(fold))},
        // The detail reply names the kind "cp_type".
        {Value(), "discount", 9, Value(), localized("DiscountCard"), "9" + dis, NSMakeRange(1, NSString::length(dis))},
        {"gift", Value(), 7, Value(), "", "7", NSMakeRange(0, 0)},
        {"fullred", Value(), Value(), Value(), localized("FullReduceCard"), "", NSMakeRange(0, 0)},
        {"fullred", Value(), Value::array({1}), Value(), localized("FullReduceCard"), "", NSMakeRange(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The four fields below are set in each row, also when empty, so that the default
        // "fullred" and amount 50 of coupon() cannot slip into a row that leaves them out.
        Value record = coupon({});
        record.setObject(c.type, "type");
        record.setObject(c.cpType, "cp_type");
        record.setObject(c.amount, "amount");
        record.setObject(c.keyNo, "key_no");
        auto ticket = cell(0, record);
        EXPECT_EQ(ticket->kindLabel()->text(), c.kind);
        EXPECT_EQ(ticket->valueLabel()->text(), c.text);
        const auto& fonts = ticket->valueLabel()->otherFontInRanges();
        // A zero length in the table means that the text has no unit, so no range at all may carry
        // another font.
        if (c.unit.length == 0) {
            EXPECT_TRUE(fonts.empty());
        } else {
            ASSERT_EQ(fonts.size(), 1u);
            EXPECT_EQ(fonts[0].range.location, c.unit.location);
            EXPECT_EQ(fonts[0].range.length, c.unit.length);
            EXPECT_EQ(fonts[0].font->pointSize(), StyleGuide_iPhone::titleFontStyle()->pointSize());
        }
    }
}

// The full track is 80 points wide. 50 of 100 gives 40; 1 of 100 would give 0.8 and is lifted to a
// tenth, 8; 250 of 100 stops at 80. The lift applies only once something was taken: a count of
// zero or below, or a negative total, leaves the bar at 0.
TEST_F(CouponTicketTest, TheBarShowsTheShareTakenWithATenthAsItsLeast) {
    struct Case {
        Value totals, taken;
        double width;
    };
    const Case cases[] = {
        {0, 5, 8},        // no limit: 5 of 9999, lifted to a tenth
        {100, 50, 40},    // half
        {100, 1, 8},      // 1 % shows as a tenth
        {100, 250, 80},   // more than issued: full
        {100, 0, 0},
        {Value(), Value(), 0},
        {100, -5, 0},
        {-100, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totals.description() + " " + c.taken.description());
        Value record = coupon({});
        record.setObject(c.totals, "cp_totals");
        record.setObject(c.taken, "cp_geted_number");
        auto ticket = cell(0, record);
        EXPECT_NEAR(ticket->progressBar()->frame().size.width, c.width, 1e-9);
        // The text repeats the count as the record has it, without the bar's limits: 250 of 100
        // still reads 250, and -5 reads -5.
        EXPECT_EQ(ticket->takenCountLabel()->text(),
                  NSString::stringWithFormat(localized("TotalOfHasTake"), c.taken.integerValue()));
    }
}

// Several states can hold at once, and the table fixes which one wins: a refund (1014) beats
// "used", and "used" beats a timeout. Grey goes with the stamps for gone, refunded and expired,
// not with those for taken or used. The type matters too: a gone coupon is stamped and grey in
// type 0, but in type 1 it merely loses its button. The button is enabled in the "canget" rows
// alone.
TEST_F(CouponTicketTest, StampsGreyAndTheButtonFollowTheCouponsState) {
    struct Case {
        const char* name;
        int type;
        Value fields;
        const char* stamp;   // nullptr: no stamp shown
        bool grey;
        const char* button;  // nullptr: no button shown
        bool enabled;
    };
    const Case cases[] = {
        {"offered", 0, Value::dictionary({{"getstatus", "canget"}}), nullptr, false, "TakeNow", true},
        {"offered for sale", 0, Value::dictionary({{"type", "cash"}, {"is_need_buy", 1}, {"getstatus", "canget"}}), nullptr,
         false, "PurchaseNow", true},
        {"taken", 0, Value::dictionary({{"getstatus", "hasget"}}), "icon_coupon_receive", false, "HasTake", false},
        {"bought", 0, Value::dictionary({{"getstatus", "hasget"}, {"type", "cash"}, {"is_need_buy", 1}}),
         "icon_coupon_receive", false, "HasPurchased", false},
        {"taken, detail header", 1, Value::dictionary({{"getstatus", "hasget"}}), "icon_coupon_receive", false,
         "HasTake", false},
        {"taken, owned header", 3, Value::dictionary({{"getstatus", "hasget"}}), nullptr, false, "HasTake", false},
        {"all gone", 0, Value::dictionary({{"getstatus", "getover"}}), "icon_coupon_grabthe", true, nullptr, false},
        {"all gone, detail header", 1, Value::dictionary({{"getstatus", "getover"}}), nullptr, false, nullptr, false},
        {"unknown state", 0, Value::dictionary({{"getstatus", "later"}}), nullptr, false, "Take", false},
        {"sale not open", 0, Value::dictionary({{"getstatus", ""}, {"type", "cash"}, {"is_need_buy", 1}}), nullptr, false,
         "Purchase", false},
        {"refunded", 2, Value::dictionary({{"refund_status", 1014}, {"is_used", 1}}), "icon_coupon_refund", true, "Take",
         false},
        {"used", 2, Value::dictionary({{"is_used", 1}, {"timeout", 1}}), "icon_coupon_use", false, "Take", false},
        {"used online coupon", 2, Value::dictionary({{"status", "used"}}), "icon_coupon_use", false, "Take", false},
        {"expired", 2, Value::dictionary({{"timeout", 1}}), "icon_coupon_invalid", true, "Take", false},
        {"expired online coupon", 2, Value::dictionary({{"status", "expired"}}), "icon_coupon_invalid", true, "Take",
         false},
        {"expired, owned header", 3, Value::dictionary({{"timeout", 1}}), nullptr, false, "Take", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default "getstatus" is cleared before the row's fields go in. Otherwise rows about
        // used or expired coupons would still count as "canget" and show an enabled button.
        Value record = coupon({{"getstatus", Value()}});
        record.addEntriesFromDictionary(c.fields);
        auto ticket = cell(c.type, record);
        EXPECT_EQ(!ticket->stampImageView()->isHidden(), c.stamp != nullptr);
        if (c.stamp) {
            EXPECT_EQ(ticket->stampImageView()->image(), UIImage::imageNamed(c.stamp));
        }
        // Grey is one state spread over title, value, bar, scope and condition. Comparing each
        // with c.grey checks both directions, so a part that stays grey by mistake fails as well
        // as one that stays coloured.
        const auto grey = StyleGuide_iPhone::highlightBackgroundColor();
        EXPECT_EQ(sameColour(ticket->titleLabel()->textColor(), grey), c.grey);
        EXPECT_EQ(sameColour(ticket->valueLabel()->textColor(), grey), c.grey);
        EXPECT_EQ(sameColour(ticket->progressBar()->backgroundColor(), grey), c.grey);
        EXPECT_EQ(sameColour(ticket->scopeLabel()->textColor(), grey), c.grey);
        EXPECT_EQ(sameColour(ticket->conditionButton()->titleColorForState(UIControlStateDisabled), grey), c.grey);
        // existingOperateButton() reads the button without creating one. cell() has already asked
        // for it here, so it is there even when the row expects it hidden.
        const auto& button = ticket->existingOperateButton();
        EXPECT_EQ(!button->isHidden(), c.button != nullptr);
        if (c.button) {
            EXPECT_EQ(title(button), localized(c.button));
            EXPECT_EQ(button->isEnabled(), c.enabled);
        }
    }
}

// The first record sets the things that could linger: grey, a stamp and a hidden button. The
// second has no title of its own, so the title is put together from "merchantName" and "name"; the
// space between "Lumen" and "20 off" comes from the start of "name" itself.
TEST_F(CouponTicketTest, AReusedTicketKeepsNothingOfItsLastRecord) {
    auto ticket = cell(0, coupon({{"getstatus", "getover"}, {"cp_join_card_type", "3"}}));
    ASSERT_TRUE(ticket->isGrey());
    ticket->setCouponInfo(coupon({{"cp_title", Value()}, {"merchantName", "Lumen"}, {"name", " 20 off"}}));
    EXPECT_FALSE(ticket->isGrey());
    EXPECT_TRUE(ticket->stampImageView()->isHidden());
    EXPECT_FALSE(ticket->existingOperateButton()->isHidden());
    EXPECT_TRUE(ticket->existingOperateButton()->isEnabled());
    EXPECT_TRUE(sameColour(ticket->titleLabel()->textColor(), StyleGuide_iPhone::darkTextColor()));
    EXPECT_TRUE(sameColour(ticket->valueLabel()->textColor(), StyleGuide_iPhone::redTextColor()));
    EXPECT_EQ(ticket->titleLabel()->text(), "Lumen 20 off");

    // A screen that never asks for the button shows none.
    auto plain = cell(0, coupon({}), false);
    EXPECT_EQ(plain->existingOperateButton(), nullptr);
    // Asked for after the layout, it shows the record's state at once.
    EXPECT_EQ(title(plain->operateButton()), localized("TakeNow"));
}

// A record equal to the current one is skipped, so changes a screen made to the ticket survive.
// mutableCopy() makes a separate object with the same contents, which shows that contents are
// compared and not identity. One changed field, 51 taken instead of 50, is enough for a new fill,
// and that puts the button's own title back.
TEST_F(CouponTicketTest, TheSameRecordAgainLeavesTheTicketAsTheScreenLeftIt) {
    const Value record = coupon({});
    auto ticket = cell(0, record);
    ticket->existingOperateButton()->setTitle(std::string("Working"), UIControlStateNormal);
    ticket->setCouponInfo(record.mutableCopy());
    EXPECT_EQ(title(ticket->existingOperateButton()), "Working");
    ticket->setCouponInfo(coupon({{"cp_geted_number", 51}}));
    EXPECT_EQ(title(ticket->existingOperateButton()), localized("TakeNow"));
}

// Each time is cut at its space, so "2016-05-01 10:00:00" becomes "2016-05-01", and a time without
// a space stays whole. Both dates must be there: with one missing, or with nothing before the
// space as in " 10:00", the label is empty and takes no width.
TEST_F(CouponTicketTest, ValidityCardLevelAndTitleReadFromTheRecord) {
    struct Case {
        Value start, end;
        std::string validity;
    };
    const Case cases[] = {
        {"2016-05-01 10:00:00", "2016-06-30 23:59:59", "2016-05-01-2016-06-30"},
        {"2016-05-01", "2016-06-30", "2016-05-01-2016-06-30"},
        {"2016-05-01 10:00:00", "", ""},
        {Value(), "2016-06-30 23:59:59", ""},
        {" 10:00", "2016-06-30", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.validity);
        auto ticket = cell(2, coupon({{"cp_use_start_time", c.start}, {"cp_use_end_time", c.end}}));
        EXPECT_EQ(ticket->validityLabel()->text(), c.validity);
        if (c.validity.empty()) {
            EXPECT_EQ(ticket->validityLabel()->frame().size.width, 0);
        }
        // The scope takes the rest of the line, right-aligned.
        EXPECT_EQ(ticket->scopeLabel()->frame().origin.x, CGRectGetMaxX(ticket->validityLabel()->frame()) + 5);
        EXPECT_EQ(CGRectGetMaxX(ticket->scopeLabel()->frame()), 320 - 21);
    }

    // The lowest level in the list decides, not the first one written: "3,2" shows the icon and
    // text of 2. An empty or unknown level still shows the two views, without picture or text;
    // only a record lacking the field hides them.
    struct Level {
        Value levels;
        const char* icon;
        const char* text;
        bool shown;
    };
    const Level levels[] = {
        {"1,2,3", "icon_coupon_detail_wei", "WeiCardUser", true},
        {"3,2", "icon_coupon_detail_yin", "YinCardUser", true},
        {3, "icon_coupon_detail_jin", "JinCardUser", true},
        {"", nullptr, nullptr, true},
        {"9", nullptr, nullptr, true},
        {Value(), nullptr, nullptr, false},
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(l.levels.description());
        auto ticket = cell(1, coupon({{"cp_join_card_type", l.levels}}));
        EXPECT_EQ(!ticket->cardLevelIcon()->isHidden(), l.shown);
        EXPECT_EQ(ticket->cardLevelIcon()->image(), l.icon ? UIImage::imageNamed(l.icon) : nullptr);
        EXPECT_EQ(ticket->cardLevelLabel()->text(), l.text ? localized(l.text) : "");
        // Shown whole: the label cuts a longer text short.
        EXPECT_LE(sizeWithFont(ticket->cardLevelLabel()->text(), ticket->cardLevelLabel()->font()).width,
                  ticket->cardLevelLabel()->frame().size.width);
    }
}

// With a picture the value starts at 20 + 60 + 5 = 85; without one it moves to 30. The condition
// is a disabled button, so its text and bracket image are read for UIControlStateDisabled. When
// "amount_detail" is missing, "describe" takes its place.
TEST_F(CouponTicketTest, OnlineTicketsHaveNoPictureAndTheConditionFollowsTheValue) {
    auto ticket = cell(0, coupon({{"amount_detail", Value()}, {"describe", "Whole shop"}}));
    EXPECT_FALSE(ticket->pictureView()->isHidden());
    EXPECT_EQ(ticket->valueLabel()->frame().origin.x, 20 + 60 + 5);
    EXPECT_EQ(ticket->conditionButton()->titleForState(UIControlStateDisabled), "Whole shop");
    EXPECT_EQ(ticket->conditionButton()->backgroundImageForState(UIControlStateDisabled) != nullptr, true);
    EXPECT_EQ(ticket->conditionButton()->frame().origin.x, CGRectGetMaxX(ticket->valueLabel()->frame()) + 5);
    EXPECT_FALSE(ticket->conditionButton()->isEnabled());

    // No layoutIfNeeded() follows, so the switch itself has to move the value and bring the
    // condition along, 5 points after the value's new right edge.
    ticket->setIsOnlineCouponCell(true);
    EXPECT_TRUE(ticket->pictureView()->isHidden());
    EXPECT_EQ(ticket->valueLabel()->frame().origin.x, 30);
    EXPECT_EQ(ticket->conditionButton()->frame().origin.x, CGRectGetMaxX(ticket->valueLabel()->frame()) + 5);

    // A condition too long for the room left is cut to the screen; none has no bracket.
    auto crowded = cell(0, coupon({{"amount", 99999}, {"amount_detail", std::string(80, 'x')}}));
    const double valueRight = CGRectGetMaxX(crowded->valueLabel()->frame());
    // The condition may run to 21 points from the right edge, the same margin the scope label
    // keeps.
    EXPECT_EQ(crowded->conditionButton()->frame().size.width, 320 - valueRight - 21);
    auto bare = cell(0, coupon({{"amount_detail", Value()}}));
    EXPECT_EQ(bare->conditionButton()->backgroundImageForState(UIControlStateDisabled), nullptr);
}

// The picture arrives after the record was set, so the ticket has to apply its grey again at that
// moment. Type 1 is not grey for a gone coupon, and there the picture keeps its colour.
TEST_F(CouponTicketTest, AGreyTicketsPictureTurnsGreyWhenItArrives) {
    // In a solid red the three colour channels differ, so finding them equal afterwards means that
    // the picture was turned grey.
    const auto red = KZLibraries::imageWithSolidColor(StyleGuide_iPhone::redTextColor(), CGSizeMake(4, 4), 1);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto ticket = cell(type, coupon({{"getstatus", "getover"}}));
        ticket->pictureView()->setImage(red);
        ticket->imageViewDidLoadSuccessful(*ticket->pictureView());
        // The first four bytes are one pixel in the order blue, green, red, alpha; the check
        // compares the first three.
        const NSData pixels = ticket->pictureView()->image()->bgraPixels();
        ASSERT_GE(pixels.size(), 4u);
        const bool greyed = pixels[0] == pixels[1] && pixels[1] == pixels[2];
        EXPECT_EQ(greyed, type == 0);
    }
}

// The stamp shares the line with the condition. A short condition has to end before the stamp
// starts; a long one may run under it, and then the drawing order keeps the words readable.
TEST_F(CouponTicketTest, TheStampAndTheKindDividerLeaveTheWordsBesideThemFree) {
    struct Case {
        const char* name;
        int type;
        Value record;
        bool roomBeside;   // whether the condition leaves the stamp room at its right
    };
    const Case cases[] = {
        {"taken, a short condition", 0,
         coupon({{"type", "cash"}, {"amount", 20}, {"amount_detail", "满100可用"}, {"getstatus", "hasget"}}), true},
        {"refunded, a short condition", 2, coupon({{"amount", 20}, {"amount_detail", "满100可用"}, {"refund_status", 1014}}),
         true},
        {"used, a condition that fills the line", 2,
         coupon({{"amount", 200}, {"amount_detail", "满1000可用 全场通用 限时"}, {"is_used", 1}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ticket = cell(c.type, c.record, c.type == 0);
        ASSERT_FALSE(ticket->stampImageView()->isHidden());
        const CGRect stamp = ticket->stampImageView()->frame();
        const CGRect condition = ticket->conditionButton()->frame();
        if (c.roomBeside) {
            EXPECT_LE(CGRectGetMaxX(condition), stamp.origin.x) << "the stamp over the condition";
        }
        // Where it must overlap, the words are drawn over the stamp.
        const auto& views = ticket->contentView()->subviews();
        // Later subviews are drawn over earlier ones, so a smaller index means further back.
        const auto at = [&](const std::shared_ptr<UIView>& view) { return std::find(views.begin(), views.end(), view) - views.begin(); };
        EXPECT_LT(at(ticket->stampImageView()), at(ticket->conditionButton()));
        EXPECT_LT(at(ticket->stampImageView()), at(ticket->valueLabel()));
        EXPECT_LE(CGRectGetMaxX(stamp), 308) << "inside the ticket";
        EXPECT_GE(stamp.size.width, 56);
        EXPECT_GE(ticket->kindDivider()->frame().origin.x, CGRectGetMaxX(ticket->kindLabel()->frame()) + 3)
            << "the divider away from the kind's word";
    }
}

// The types are chosen so that one screen shows an open ticket, a taken one, a used one and a gone
// one. At 140 points each from y = 4 they end at 564, inside the 568-point view.
TEST_F(CouponTicketTest, TicketsOfEachTypeOnScreen) {
    auto list = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    list->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    const Value records[] = {
        coupon({{"cp_totals", 0}, {"cp_geted_number", 5}}),
        coupon({{"type", "discount"}, {"amount", 8.5}, {"getstatus", "hasget"}, {"cp_join_card_type", "2"}}),
        coupon({{"type", "change"}, {"amount", Value()}, {"key_no", 3}, {"is_used", 1}}),
        coupon({{"getstatus", "getover"}}),
    };
    const int types[] = {0, 1, 2, 0};
    std::vector<std::shared_ptr<CouponListTableViewCell_iPhone>> tickets;
    for (int i = 0; i < 4; ++i) {
        // The own list's ticket has no action, as on its screen.
        auto ticket = cell(types[i], records[i], types[i] != 2);
        ticket->setFrame(CGRectMake(0, 4 + i * 140, 320, 140));
        list->addSubview(ticket);
        tickets.push_back(ticket);
    }
    driver.showView(list);
    driver.pump(1);
    const SavedScreen saved(driver.savePNG("coupon-tickets"));
    ASSERT_TRUE(saved.loaded());

    // The open ticket's value and button are red; the gone one's value is grey and its button hidden.
    const auto onScreen = [](const std::shared_ptr<UIView>& view) { return SavedScreen::frameOf(view); };
    // The thresholds are lower bounds, well short of an exact count, so that small differences in
    // how glyphs are drawn do not matter.
    EXPECT_GT(saved.count(onScreen(tickets[0]->valueLabel()), isRedPixel), 40);
    EXPECT_GT(saved.count(onScreen(tickets[0]->existingOperateButton()), isRedPixel), 500);
    EXPECT_EQ(saved.count(onScreen(tickets[3]->valueLabel()), isRedPixel), 0);
    EXPECT_GT(saved.count(onScreen(tickets[3]->valueLabel()),
                          [](const Pixel& p) { return isColourNear(p, 0xD9D9D9, 12); }),
              40);
    // The bar of 5 taken without a limit is 8 points of yellow.
    const CGRect bar = onScreen(tickets[0]->progressTrack());
    // Bounds for the bar's yellow: strong red, medium green, little blue. The first strip counted
    // covers points 1 to 7 of the track, inside the 8-point bar; the second covers 12 to 72, where
    // no yellow may be.
    const auto yellow = [](const Pixel& p) { return p.red > 220 && p.green > 140 && p.green < 190 && p.blue < 90; };
    EXPECT_GT(saved.count(CGRectMake(bar.origin.x + 1, bar.origin.y + 6, 6, 4), yellow), 10);
    EXPECT_EQ(saved.count(CGRectMake(bar.origin.x + 12, bar.origin.y + 6, 60, 4), yellow), 0);
    // Stamps: the taken one in the detail header, the used one in the own list, the gone one.
    for (int i : {1, 2, 3}) {
        EXPECT_GT(saved.count(onScreen(tickets[static_cast<size_t>(i)]->stampImageView()),
                              [](const Pixel& p) { return p.red < 235 && p.alpha > 0; }),
                  200)
            << i;
    }
}

}  // namespace
