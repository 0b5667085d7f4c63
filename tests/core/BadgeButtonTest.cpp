/*
 * Drives the badge button through its setters and checks what its label, layer and animation look
 * like afterwards. The button under test counts its own updates, so the tests can tell a setter
 * that refreshes the badge from one that only stores a value. One parameterised test covers how a
 * value is shown, hidden or shortened, and others cover update counts and the bounce. The last one
 * saves a picture of the screen and samples its pixels, so it also sees what a view property alone
 * would not show.
 */
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "common/BadgeButton.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Counts the updates that the setters ask for.
class CountingBadgeButton : public BadgeButton {
public:
    // Counts first, then forwards to the base class, so the label is still made and styled as in a
    // plain button.
    void updateBadge() override {
        ++updates;
        BadgeButton::updateBadge();
    }
    int updates = 0;
};

std::shared_ptr<CountingBadgeButton> cartButton() {
    return make<CountingBadgeButton>(&CountingBadgeButton::initWithFrame, CGRectMake(0, 0, 44, 44));
}

using BadgeButtonTest = WhiteScreenTest<>;

// The button is 44 wide, so a 20 by 20 badge at x 34 and y -10 has its centre at (44, 0), exactly
// on the top right corner. No label exists until the first update, and the initialiser asks for
// none.
TEST_F(BadgeButtonTest, ANewButtonHasARedBadgePlaceHalfOutsideItsTopRightCornerAndNoBadgeYet) {
    auto button = cartButton();
    EXPECT_EQ(button->badgeRect(), CGRectMake(34, -10, 20, 20));
    EXPECT_EQ(button->maxBadgeCharLength(), 1u);
    EXPECT_TRUE(button->badgeBGColor()->isEqual(*UIColor::colorWithRed(1, 0, 0, 1)));
    EXPECT_TRUE(button->badgeTextColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_EQ(button->badgeFontSize(), 0);
    EXPECT_TRUE(button->hideBadgeWhenEmptyValue());
    EXPECT_FALSE(button->shouldAnimateBadge());
    EXPECT_FALSE(button->badgeValue());
    EXPECT_FALSE(button->badgeLabel());
    EXPECT_EQ(button->updates, 0);
}

// One row of the table: value, maxLength, hideWhenEmpty and fontSize go into the setters, while
// hidden, text and pointSize are what the label must show. A fontSize of 0 leaves the size to be
// worked out from the badge.
struct BadgeCase {
    std::string name;
    std::string value;
    NSUInteger maxLength;
    bool hideWhenEmpty;
    double fontSize;
    bool hidden;
    std::string text;
    double pointSize;
};
// GoogleTest finds this by its name and argument type, and prints the case name instead of the raw
// bytes of the struct when a case fails.
void PrintTo(const BadgeCase& c, std::ostream* os) { *os << c.name; }

class BadgeValueTest : public BadgeButtonTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(BadgeValueTest, TheBadgeShowsHidesOrShortensTheValue) {
    const BadgeCase& c = GetParam();
    auto button = cartButton();
    button->setMaxBadgeCharLength(c.maxLength);
    button->setHideBadgeWhenEmptyValue(c.hideWhenEmpty);
    button->setBadgeFontSize(c.fontSize);
    // The value goes in last, so the update it causes sees the options set above. Even the empty
    // string differs from the initial missing value, so it too causes an update and the label
    // exists below.
    button->setBadgeValue(c.value);
    const auto& badge = button->badgeLabel();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->superview(), button);
    EXPECT_EQ(badge->isHidden(), c.hidden);
    EXPECT_EQ(badge->text(), c.text);
    EXPECT_DOUBLE_EQ(badge->font()->pointSize(), c.pointSize);
    EXPECT_EQ(badge->frame(), CGRectMake(34, -10, 20, 20));
    // Half of the 20 point side, which turns the square label into a disc.
    EXPECT_DOUBLE_EQ(badge->layer()->cornerRadius(), 10);
    EXPECT_TRUE(badge->clipsToBounds());
    EXPECT_EQ(badge->textAlignment(), NSTextAlignment::Center);
}

// With no fixed font size, the expected sizes fit the badge side less 4, divided by the number of
// characters: 20 - 4 = 16 for one, 16 / 2 = 8 for two, 16 / 3 for "new", and an empty text counts
// as one. Text over the limit is replaced and gets size 10 whatever the limit. The hiding rule
// goes by the number the text begins with, so "new" is hidden like "0", while "-3" stays visible.
INSTANTIATE_TEST_SUITE_P(
    Values, BadgeValueTest,
    ::testing::Values(BadgeCase{"Zero", "0", 1, true, 0, true, "0", 16},
                      BadgeCase{"ZeroShownWhenAsked", "0", 1, false, 0, false, "0", 16},
                      BadgeCase{"OneDigit", "5", 1, true, 0, false, "5", 16},
                      BadgeCase{"TooLong", "12", 1, true, 0, false, BadgeButton::kOverflowText, 10},
                      BadgeCase{"TwoDigitsWithRoom", "12", 2, true, 0, false, "12", 8},
                      BadgeCase{"ThreeDigitsForTwo", "100", 2, true, 0, false, BadgeButton::kOverflowText, 10},
                      BadgeCase{"NoLeadingNumber", "new", 3, true, 0, true, "new", 16.0 / 3},
                      BadgeCase{"Empty", "", 1, true, 0, true, "", 16},
                      BadgeCase{"EmptyShownWhenAsked", "", 1, false, 0, false, "", 16},
                      BadgeCase{"NegativeCount", "-3", 2, true, 0, false, "-3", 8},
                      // Counted in UTF-16 units: one character, whatever its bytes.
                      BadgeCase{"OneWideCharacter", "\u65B0", 1, false, 0, false, "\u65B0", 16},
                      BadgeCase{"FixedFontSize", "7", 1, true, 12, false, "7", 12},
                      BadgeCase{"MaxLengthZeroCountsAsOne", "42", 0, true, 0, false, BadgeButton::kOverflowText, 10}),
    [](const ::testing::TestParamInfo<BadgeCase>& info) { return info.param.name; });

// Keeps a running total: one update for "3", none for its repeat, one for clearing the value, then
// three for the colour calls although two of them bring no new colour. That makes 5.
TEST_F(BadgeButtonTest, SettersUpdateOnlyOnChangeButColoursAlways) {
    auto button = cartButton();
    button->setBadgeValue("3");
    button->setBadgeValue("3");
    EXPECT_EQ(button->updates, 1);
    button->setBadgeValue(std::nullopt);
    EXPECT_EQ(button->updates, 2);
    EXPECT_TRUE(button->badgeLabel()->isHidden());

    const auto red = UIColor::colorWithRed(0.9, 0.1, 0.1, 1);
    button->setBadgeBGColor(red);
    button->setBadgeBGColor(red);
    button->setBadgeTextColor(UIColor::whiteColor());
    EXPECT_EQ(button->updates, 5);
    EXPECT_TRUE(button->badgeLabel()->backgroundColor()->isEqual(*red));

    // None of these moves the counter: the length, font size and rectangle equal what the button
    // already has, and the two switches are stored without an update.
    button->setMaxBadgeCharLength(1);
    button->setMaxBadgeCharLength(0);   // taken as 1, the length it has
    button->setBadgeFontSize(0);
    button->setBadgeRect(CGRectMake(34, -10, 20, 20));
    button->setHideBadgeWhenEmptyValue(false);
    button->setShouldAnimateBadge(true);
    EXPECT_EQ(button->updates, 5);
    EXPECT_TRUE(button->badgeLabel()->isHidden()) << "the hiding rule waits for the next update";

    // A changed rectangle causes the sixth update, which also applies the hiding rule switched off
    // above, so the badge appears though it has no value. The side of 16 gives a radius of 8 and a
    // font size of 16 - 4 = 12.
    button->setBadgeRect(CGRectMake(30, -6, 16, 16));
    EXPECT_EQ(button->updates, 6);
    EXPECT_EQ(button->badgeLabel()->frame(), CGRectMake(30, -6, 16, 16));
    EXPECT_DOUBLE_EQ(button->badgeLabel()->layer()->cornerRadius(), 8);
    EXPECT_DOUBLE_EQ(button->badgeLabel()->font()->pointSize(), 12);
    EXPECT_FALSE(button->badgeLabel()->isHidden());
}

TEST_F(BadgeButtonTest, ABouncingBadgeScalesDownFromOneAndAHalfOnEveryUpdate) {
    auto button = cartButton();
    button->setBadgeValue("1");
    EXPECT_FALSE(button->badgeLabel()->layer()->animationForKey("bounceAnimation"));

    // The switch alone starts nothing; the animation is added by the update that the new value "2"
    // causes.
    button->setShouldAnimateBadge(true);
    button->setBadgeValue("2");
    const auto bounce =
        std::dynamic_pointer_cast<CABasicAnimation>(button->badgeLabel()->layer()->animationForKey("bounceAnimation"));
    ASSERT_TRUE(bounce);
    EXPECT_EQ(bounce->keyPath(), "transform.scale");
    EXPECT_EQ(std::get<double>(bounce->fromValue()), 1.5);
    EXPECT_EQ(std::get<double>(bounce->toValue()), 1.0);
    EXPECT_DOUBLE_EQ(bounce->duration(), 0.2);
    ASSERT_TRUE(bounce->timingFunction());
    // Points 1 and 2 are the inner control points of the curve; 0 and 3 are its fixed ends. The
    // height of 1.3 carries the progress slightly past 1, to about 1.03, so the scale dips to
    // about 0.985 before it settles at 1.
    EXPECT_EQ(bounce->timingFunction()->controlPointAtIndex(1), CGPointMake(0.4, 1.3));
    EXPECT_EQ(bounce->timingFunction()->controlPointAtIndex(2), CGPointMake(1.0, 1.0));
}

TEST_F(BadgeButtonTest, TheBadgeIsARedDiscWithWhiteFiguresOverTheTopRightCorner) {
    auto five = cartButton();
    five->setFrame(CGRectMake(260, 30, 44, 44));
    five->setBadgeValue("5");
    auto many = cartButton();
    many->setFrame(CGRectMake(160, 30, 44, 44));
    many->setBadgeValue("12");
    auto none = cartButton();
    none->setFrame(CGRectMake(60, 30, 44, 44));
    none->setBadgeValue("0");
    // The buttons must be in the window's view tree before the picture is taken, or they would not
    // be drawn.
    for (const auto& button : {five, many, none}) root->addSubview(button);

    const SavedScreen screen(driver.savePNG("core-badge-buttons"));
    ASSERT_TRUE(screen.loaded());
    // The limits leave some room around pure red, so small colour differences in the drawing do
    // not matter.
    const auto isRed = [](const Pixel& p) { return p.red > 240 && p.green < 30 && p.blue < 30; };
    for (const auto& button : {five, many}) {
        const CGRect badge = SavedScreen::frameOf(button->badgeLabel());
        // In screen coordinates the badge starts 34 to the right of its button and at 30 - 10 = 20
        // from the top.
        EXPECT_EQ(badge, CGRectMake(button->frame().origin.x + 34, 20, 20, 20));
        // Seven points left of the centre is still inside the radius of 10, but beside the
        // figures.
        EXPECT_TRUE(isRed(screen.at(CGRectGetMidX(badge) - 7, CGRectGetMidY(badge)))) << "the disc";
        // This point is about 13.4 from the centre, outside the radius of 10, so the white screen
        // must show through. A label that did not clip to its round layer would be red here.
        EXPECT_TRUE(isWhitePixel(screen.at(badge.origin.x + 0.5, badge.origin.y + 0.5))) << "a round corner";
        // The inner 14 by 14 square reaches about 9.9 from the centre, so it lies wholly in the
        // disc and its white comes from the figures. The full square adds the four corners, about
        // 400 - 314 = 86 square points of screen.
        EXPECT_GT(screen.count(badge, isWhitePixel), screen.count(CGRectInset(badge, 3, 3), isWhitePixel) + 20)
            << "white figures inside, the screen in the corners";
        // The red disc has almost no green, so a high green value picks out the figures, including
        // their softened edges.
        EXPECT_GT(screen.count(CGRectInset(badge, 4, 4), [](const Pixel& p) { return p.green > 150; }), 8)
            << "the white figures";
    }
    // The place where the third button's badge would be; its value "0" is hidden by the default
    // rule.
    const CGRect hidden = CGRectMake(60 + 34, 20, 20, 20);
    EXPECT_EQ(screen.count(hidden, isRed), 0) << "no badge for zero";
}

}  // namespace
