/*
 * Checks the goods detail section that shows points, a promotion, or a delivery service with an
 * optional telephone line, depending on the row's type and sub_type. Expected heights are worked
 * out with the same label measuring that the section's text relies on, so the tests follow the
 * font and not fixed numbers. A shared helper puts the section below a recording screen with a
 * height chosen by the test, and the tests then compare texts, frames and coloured ranges. A tap
 * on the telephone line has to climb to the screen as a call request with a reworked number. The
 * last test confirms the colours on saved pixels.
 */
#include "goods/GoodsOtherInfoView_iPhone.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The text column starts at 80 and ends 15 before the screen's right edge, hence the 95: on 320
// points it is 225 wide. Rounding up keeps the last line from being cut by a fraction of a point.
double otherTextHeight(const std::string& text) {
    return std::ceil(KZLabel::textSizeWithText(text, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                               static_cast<NSInteger>(NSLineBreakMode::ByTruncatingTail), 0, 2, 0, 0,
                                               UIScreen::mainScreen()->bounds().size.width - 95)
                         .height);
}

Value otherRow(std::initializer_list<std::pair<std::string, Value>> entries) { return Value::mutableDictionary(entries); }

// The two line breaks make at least three lines, so a height that ignored the text would be
// caught.
const char* const kPromotions = "Two for 99 on all shirts\nA gift above 299\nFree delivery above 88 in Pudong";
const char* const kServe = "Lumen Pudong store delivers to your area within two hours";

// The section two views below a screen that answers every section protocol.
class OtherInfoSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.showController(screen);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
    }
    // The height comes from the caller and not from the class, so a frame check does not depend on
    // the height rule being right. Holders from earlier calls stay in the screen at the same
    // place, and the newest lies on top.
    std::shared_ptr<GoodsOtherInfoView_iPhone> showSection(const Value& goodsInfo, double height) {
        auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 320, 300));
        screen->view()->addSubview(holder);
        auto section = make<GoodsOtherInfoView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 10, 320, height));
        section->setGoodsInfo(goodsInfo);
        holder->addSubview(section);
        driver.runUntilIdle();
        return section;
    }
    // The ranges come back as location and length pairs that can be compared directly. The colour
    // is checked on the way, so a range in another colour fails here even if its position is
    // right.
    static std::vector<std::pair<NSUInteger, NSUInteger>> redRanges(const std::shared_ptr<GoodsOtherInfoView_iPhone>& section) {
        std::vector<std::pair<NSUInteger, NSUInteger>> ranges;
        for (const auto& entry : section->contentLabel()->otherTextColorInRanges()) {
            EXPECT_TRUE(entry.color->isEqual(*StyleGuide_iPhone::redTextColor()));
            ranges.emplace_back(entry.range.location, entry.range.length);
        }
        return ranges;
    }

    // Declared first so that the manual clock is installed before the driver and the screen are
    // built.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
};

TEST_F(OtherInfoSectionTest, HeightsByRowType) {
    struct Case {
        Value goodsInfo;
        std::string type;
        double height;
    };
    // A promotion counts its text even when it is empty, plus 28. An address row starts from 14
    // and adds the text only if there is one, then 24 for a telephone: 14 + 24 = 38 with the
    // telephone alone. Both parts count only under the sub_type "serve", so the "other" row stays
    // at 14 in spite of its number. Points and unknown types give 0 here.
    const Case cases[] = {
        {otherRow({{"type", "limit"}, {"description", kPromotions}}), "limit", otherTextHeight(kPromotions) + 28},
        {otherRow({{"type", "limit"}}), "limit", otherTextHeight("") + 28},
        {otherRow({{"type", "address"}}), "address", 14},
        {otherRow({{"type", "address"}, {"sub_type", "other"}, {"telephone", "021"}}), "address", 14},
        {otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", kServe}}), "address", otherTextHeight(kServe) + 14},
        {otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", kServe}, {"telephone", "021 555 1234"}}),
         "address", otherTextHeight(kServe) + 38},
        // The telephone alone: 14 and the telephone line.
        {otherRow({{"type", "address"}, {"sub_type", "serve"}, {"telephone", " 021 555 1234 "}}), "address", 38},
        {otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", ""}, {"telephone", "021"}}), "address", 38},
        {otherRow({{"type", "address"}, {"sub_type", "serve"}}), "address", 14},
        {otherRow({{"type", "address"}, {"sub_type", "serve"}, {"telephone", Value::null()}}), "address", 14},
        {otherRow({{"type", "integral"}, {"integral", 30.5}}), "integral", 0},
        {otherRow({{"type", "guess_like"}}), "guess_like", 0},
        {Value(), "address", 14},
        {Value::null(), "limit", otherTextHeight("") + 28},
    };
    // Guards the table: if the measuring returned the same height for any text, the cases above
    // could not tell a long text from a short one.
    ASSERT_GT(otherTextHeight(kPromotions), otherTextHeight("x")) << "three lines of promotions";
    for (const Case& c : cases) {
        EXPECT_EQ(GoodsOtherInfoView_iPhone::cellHeightWithGoodsInfo(c.goodsInfo, c.type), c.height) << c.goodsInfo.description();
    }
}

TEST_F(OtherInfoSectionTest, PointsReadWithoutTrailingZeros) {
    const struct {
        Value points;
        std::string text;
    } cases[] = {{30.50, "30.5 points"}, {30, "30 points"}, {"12.000", "12 points"}, {0.25, "0.25 points"},
                 {Value::null(), " points"}};
    for (const auto& c : cases) {
        auto section = showSection(otherRow({{"type", "integral"}, {"integral", c.points}}), 46);
        EXPECT_EQ(section->titleLabel()->text(), "Points   ");
        EXPECT_EQ(section->contentLabel()->text(), c.text) << c.points.description();
        EXPECT_EQ(section->titleLabel()->frame(), CGRectMake(15, 14, 65, 20));
        // The title column runs from 15 to 15 + 65 = 80, where the content begins; the content
        // ends at 305, 15 points before the edge.
        EXPECT_EQ(section->contentLabel()->frame(), CGRectMake(80, 14, 225, 30));
        EXPECT_FALSE(section->telephoneButton());
    }
}

TEST_F(OtherInfoSectionTest, PromotionsInRedOrangeAsHighAsTheyNeed) {
    auto section = showSection(otherRow({{"type", "limit"}, {"description", kPromotions}}), otherTextHeight(kPromotions) + 28);
    EXPECT_EQ(section->titleLabel()->text(), "Promotion   ");
    EXPECT_EQ(section->contentLabel()->text(), kPromotions);
    EXPECT_TRUE(section->contentLabel()->textColor()->isEqual(*UIColor::colorWithRed(0xFE / 255.0, 0x47 / 255.0, 0x3C / 255.0, 1)));
    // Unlike the points row with its fixed 30 points, the content is as high as its measured text,
    // starting 14 points below the top.
    EXPECT_EQ(section->contentLabel()->frame(), CGRectMake(80, 14, 225, otherTextHeight(kPromotions)));
}

TEST_F(OtherInfoSectionTest, TheShopsNameIsRedFromTheSecondCharacterAndNeverPastTheText) {
    struct Case {
        std::string message;
        Value shopName;
        std::vector<std::pair<NSUInteger, NSUInteger>> red;
    };
    // The red range starts at index 1, behind an opening quote or bracket, and takes the length of
    // the name; the text is not searched for it. Lengths count characters, not bytes, so "浦东店"
    // gives 3. "At Pudong" has 9 characters, which leaves 8 after the first although the name has
    // 17, and "A" leaves none, so there is no range at all.
    const Case cases[] = {
        {"“Pudo” serves your area", "Pudo", {{1, 4}}},
        {"(浦东店)配送", "浦东店", {{1, 3}}},
        {"At Pudong", "Lumen Pudong store", {{1, 8}}},   // clipped to the text
        {"A", "Pudong", {}},
        {"", "Pudong", {}},
        {"Pudong serves", "", {}},
        {"Pudong serves", Value::null(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto section = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", c.message},
                                        {"shop_name", c.shopName}}),
                                   40);
        EXPECT_EQ(section->titleLabel()->text(), "Service   ");
        EXPECT_EQ(section->contentLabel()->text(), c.message);
        EXPECT_EQ(redRanges(section), c.red);
        // A service row starts at the very top of its section, without the 14 points that points
        // and promotions have above them.
        EXPECT_EQ(section->titleLabel()->frame().origin.y, 0);
        EXPECT_EQ(section->contentLabel()->frame().origin.y, 0);
    }
}

TEST_F(OtherInfoSectionTest, TheTelephoneLineSitsUnderTheServiceTextOrAtTheTopWithoutOne) {
    auto section = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", kServe},
                                    {"telephone", " 021 555 1234 "}}),
                               otherTextHeight(kServe) + 38);
    const double bottom = otherTextHeight(kServe);
    ASSERT_TRUE(section->telephoneButton());
    // The line begins 6 points below the text and is 30 high, so it ends at text height + 36,
    // inside the section's text height + 38.
    EXPECT_EQ(section->telephoneButton()->frame(), CGRectMake(80, bottom + 6, 225, 30));
    const auto picture = UIImage::imageNamed("icon_perimeter_tel");
    ASSERT_TRUE(picture);
    EXPECT_EQ(section->telephoneImageView()->image(), picture);
    const CGSize size = picture->size();
    EXPECT_EQ(section->telephoneImageView()->frame(),
              CGRectMake(85, bottom + 6 + (30 - size.height) / 2 + 1, size.width, size.height));
    // The label follows the picture after a gap of 5. Its width makes it end at 305, the button's
    // right edge, whatever the picture's width: 85 + 5 + 225 - 10 = 305.
    EXPECT_EQ(section->telephoneLabel()->frame(), CGRectMake(85 + size.width + 5, bottom + 6, 225 - size.width - 10, 24));
    EXPECT_EQ(section->telephoneLabel()->text(), " 021 555 1234 ") << "shown as received";
    EXPECT_TRUE(section->telephoneLabel()->textColor()->isEqual(*UIColor::colorWithRed(0xFE / 255.0, 0x47 / 255.0, 0x3C / 255.0, 1)));

    // Without a service text the line starts at the top of the 38-point section.
    auto bare = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"telephone", "021 555 1234"}}), 38);
    ASSERT_TRUE(bare->telephoneButton());
    // With an empty service text its measured height must not be added, or the line would run out
    // of the 38-point section.
    EXPECT_EQ(bare->telephoneButton()->frame().origin.y, 6);
    EXPECT_EQ(CGRectGetMaxY(bare->telephoneButton()->frame()), 36);
    EXPECT_EQ(bare->contentLabel()->text(), "");

    // No telephone, no line.
    auto silent = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", kServe}}), 40);
    EXPECT_FALSE(silent->telephoneButton());
    EXPECT_FALSE(silent->telephoneLabel());
}

TEST_F(OtherInfoSectionTest, ATapOnTheTelephoneAsksTheScreenToCallTheTrimmedNumber) {
    const struct {
        std::string telephone, number;
    } cases[] = {
        {" 021 555 1234 ", "021-555 1234"},
        {"\n 400 820 8820\t", "400-820 8820"},
        {"02155512345", "02155512345"},
        {"021-555 1234", "021-555-1234"},
    };
    for (const auto& c : cases) {
        // The screen is shared by all rounds, so the old reports are dropped before each tap. The
        // new section covers the earlier ones and therefore receives it.
        screen->reports.clear();
        auto section = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"telephone", c.telephone}}), 38);
        ASSERT_TRUE(driver.tap(section->telephoneButton())) << c.telephone;
        EXPECT_EQ(screen->reports, std::vector<std::string>{"callTel:phoneNumber: " + c.number});
    }
    // Only its own selector goes on; with nobody up the chain nothing is reported.
    auto section = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"telephone", "021"}}), 38);
    section->delegateWithSelector("enterShopList:", Value("021"));
    // The one report is left from the last round of the loop; a count of 1 means that nothing was
    // added since.
    EXPECT_EQ(screen->reports.size(), 1u);
    section->removeFromSuperview();
    // The handler is called directly, because a section outside the tree cannot be tapped.
    section->callTel(*section->telephoneButton());
    EXPECT_EQ(screen->reports.size(), 1u);
}

TEST_F(OtherInfoSectionTest, AnotherRowKeepsItsLabelsWhereTheyAre) {
    // Without a sub_type the row has no service text, yet the title still moves to the top as in a
    // service row.
    auto section = showSection(otherRow({{"type", "address"}}), 14);
    EXPECT_EQ(section->titleLabel()->text(), "");
    EXPECT_EQ(section->titleLabel()->frame(), CGRectMake(15, 0, 65, 20));
    // An array is not a row, so the lookups find nothing and the text stays empty.
    auto unknown = showSection(Value::array({"not a row"}), 46);
    EXPECT_EQ(unknown->contentLabel()->text(), "");
}

TEST_F(OtherInfoSectionTest, TheServiceTextShowsTheShopsNameInRedAndARedTelephone) {
    const std::string message = "(Pudong) store serves your area";
    auto section = showSection(otherRow({{"type", "address"}, {"sub_type", "serve"}, {"serve_message", message},
                                    {"shop_name", "Pudong"}, {"telephone", "021 555 1234"}}),
                               otherTextHeight(message) + 38);
    const SavedScreen shot(driver.savePNG("goods-serve-section"));
    ASSERT_TRUE(shot.loaded());
    const auto label = section->contentLabel();
    // Joins the boxes of two characters into one box in window coordinates. It takes its top and
    // height from the first, so both characters must stand on the same line.
    const auto chars = [&](NSInteger from, NSInteger to) {
        const CGRect first = label->convertRectToView(label->rectForCharAtIndex(from), nullptr);
        const CGRect last = label->convertRectToView(label->rectForCharAtIndex(to), nullptr);
        return CGRectMake(first.origin.x, first.origin.y, CGRectGetMaxX(last) - first.origin.x, first.size.height);
    };
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; };
    // The dark and red tests cannot both match a pixel, since one needs red below 150 and the
    // other above 200. That allows the zero counts below.
    const auto dark = [](const Pixel& p) { return p.red < 150 && p.green < 150 && p.blue < 150; };
    // In "(Pudong) store" the bracket is index 0, the name fills 1 to 6 and "store" fills 9 to 13.
    // Checking both colours in both boxes shows that the red neither stops early nor runs on into
    // the next word.
    EXPECT_GT(shot.count(chars(1, 6), red), 40);
    EXPECT_EQ(shot.count(chars(1, 6), dark), 0);
    EXPECT_GT(shot.count(chars(9, 13), dark), 20);
    EXPECT_EQ(shot.count(chars(9, 13), red), 0);
    const CGRect telephone = section->telephoneLabel()->convertRectToView(section->telephoneLabel()->bounds(), nullptr);
    EXPECT_GT(shot.count(telephone, red), 40);
    const CGRect icon = section->telephoneImageView()->convertRectToView(section->telephoneImageView()->bounds(), nullptr);
    EXPECT_GT(shot.count(icon, red), 20);
}

}  // namespace
