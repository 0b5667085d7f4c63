/*
 * Drives the share sheet on a simulated screen and a manual clock, from choosing its targets to
 * the sheet leaving. The fixture puts a white shell view with a button on the driver, and open()
 * lays a sheet over it, gives it its delegate and disabled indices, shows it and runs the clock
 * past the opening animations. The tests then read frames, tags and animation state, or tap by
 * text and place and look at what SharingScreen recorded. Disabled indices have to be set before
 * the sheet is first shown, as a later show() does not rebuild the grid.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/ShareContentView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

using namespace KZLibraries;

namespace {

// A screen that opens the sheet: it hears the pick and, when told to, dismisses the sheet as the
// application's screens do.
class SharingScreen : public ShareContentView_iPhoneDelegate {
public:
    void didSelectItemWithIndex(ShareContentView_iPhone& panel, NSInteger index) override {
        picked.push_back(index);
        if (dismissesOnPick) panel.dismiss();
    }

    std::vector<NSInteger> picked;
    bool dismissesOnPick = false;
};

// The tab shell's view (a white 320 × 568 screen with a button under the sheet's dim) on the manual
// clock, and the sheet opened over it as the application's screens open it.
class ShareContentViewTest : public ::testing::Test {
protected:
    // The button spans x 100 to 220 and y 80 to 120, above the tallest card, so a tap at (160,
    // 100) would reach it if the dim let touches through.
    void SetUp() override {
        shell->setBackgroundColor(UIColor::whiteColor());
        behind->setFrame(CGRectMake(100, 80, 120, 40));
        behind->setTitle(std::string("Behind"), UIControlStateNormal);
        behind->addTarget({}, [this](UIControl&) { ++behindTaps; }, UIControlEventTouchUpInside);
        shell->addSubview(behind);
        driver.showView(shell);
    }

    // Delegate and disabled indices go in before show(), which builds the grid from them. The 0.4
    // seconds cover the dim's fade and the slide after it, so callers get a sheet at rest. The
    // shell keeps the sheet alive as its superview, even if the caller drops the returned pointer.
    std::shared_ptr<ShareContentView_iPhone> open(std::set<NSInteger> disabled) {
        auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, shell->bounds());
        panel->setDelegate(screen);
        panel->setDisableIndexSets(std::move(disabled));
        shell->addSubview(panel);
        panel->show();
        driver.pump(0.4);
        return panel;
    }

    // Finds the targets among the card's direct subviews, in subview order, which the tests rely
    // on as grid order. Views that are no buttons are dropped by the cast.
    std::vector<std::shared_ptr<UIButton>> items(const ShareContentView_iPhone& panel) const {
        std::vector<std::shared_ptr<UIButton>> found;
        for (const auto& view : panel.contentView()->subviews()) {
            if (auto item = std::dynamic_pointer_cast<UIButton>(view)) found.push_back(item);
        }
        return found;
    }
    // A tag is the target's fixed index in the full table, not its place in the grid: with 0, 1, 5
    // and 7 left out, the tags are 2, 3, 4 and 6.
    std::vector<NSInteger> shownTags(const ShareContentView_iPhone& panel) const {
        std::vector<NSInteger> tags;
        for (const auto& item : items(panel)) tags.push_back(item->tag());
        return tags;
    }

    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<UIView> shell = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    std::shared_ptr<UIButton> behind = UIButton::buttonWithType(UIButtonType::Custom);
    int behindTaps = 0;
    std::shared_ptr<SharingScreen> screen = std::make_shared<SharingScreen>();
};

TEST_F(ShareContentViewTest, ScreensLeaveOutTheTargetsWhoseClientsCannotShare) {
    struct Case {
        bool weChat, weChatRecent, qq, qqRecent;
        std::set<NSInteger> disabled;
    };
    // Indices 0, 5 and 7 are left out in every case. WeChat adds 1 and 2, and QQ adds 3 and 6,
    // when the client is missing or does not support the API, so with neither client only 4
    // remains.
    for (const Case& c : {Case{true, true, true, true, {0, 5, 7}},
                          Case{false, true, true, true, {0, 1, 2, 5, 7}},
                          Case{true, false, true, true, {0, 1, 2, 5, 7}},
                          Case{true, true, false, true, {0, 3, 5, 6, 7}},
                          Case{true, true, true, false, {0, 3, 5, 6, 7}},
                          Case{false, false, false, false, {0, 1, 2, 3, 5, 6, 7}}}) {
        LocalWeChat::setInstalled(c.weChat);
        LocalWeChat::setSupportsApi(c.weChatRecent);
        LocalQQ::setInstalled(c.qq);
        LocalQQ::setSupportsApi(c.qqRecent);
        EXPECT_EQ(ShareContentView_iPhone::standardDisableIndexSets(), c.disabled)
            << c.weChat << c.weChatRecent << c.qq << c.qqRecent;
    }
}

TEST_F(ShareContentViewTest, TheSheetIsACardOfTargetsWithATitleAndACancelButton) {
    // This sheet is not shown, so the frames are those it is created with: the container rests at
    // 568 - 320 = 248, with room for two rows. Its height adds up as 10 + 250 for the card, 10 +
    // 40 for the cancel button and 10 below it.
    auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, shell->bounds());
    EXPECT_TRUE(panel->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.3)));
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 248, 320, 320));
    EXPECT_EQ(panel->contentView()->frame(), CGRectMake(10, 10, 300, 250));
    EXPECT_TRUE(panel->contentView()->backgroundColor()->isEqual(*UIColor::colorWithRed(0.9765, 0.9765, 0.9686, 1)));
    EXPECT_EQ(panel->contentView()->layer()->cornerRadius(), 3);
    EXPECT_TRUE(panel->contentView()->clipsToBounds());

    EXPECT_EQ(panel->title(), "Share with");
    EXPECT_EQ(panel->titleLabel()->text(), "Share with");
    EXPECT_EQ(panel->titleLabel()->frame(), CGRectMake(0, 0, 300, 70));
    EXPECT_EQ(panel->titleLabel()->textAlignment(), NSTextAlignment::Center);
    EXPECT_TRUE(panel->titleLabel()->textColor()->isEqual(*StyleGuide_iPhone::darkTextColor()));

    const auto cancel = panel->cancelButton();
    EXPECT_EQ(cancel->frame(), CGRectMake(10, 270, 300, 40));
    EXPECT_EQ(panel->cancelButtonName(), "Cancel");
    EXPECT_EQ(cancel->titleForState(UIControlStateNormal), "Cancel");
    EXPECT_TRUE(cancel->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::redTextColor()));
    EXPECT_TRUE(cancel->titleColorForState(UIControlStateHighlighted)
                    ->isEqual(*StyleGuide_iPhone::highlightedRedTextColor()));
    EXPECT_EQ(cancel->layer()->cornerRadius(), 3);
    EXPECT_TRUE(cancel->isExclusiveTouch());

    panel->setTitle("Tell a friend");
    panel->setCancelButtonName("Not now");
    EXPECT_EQ(panel->titleLabel()->text(), "Tell a friend");
    EXPECT_EQ(cancel->titleForState(UIControlStateNormal), "Not now");
}

TEST_F(ShareContentViewTest, FiveTargetsFillTwoRowsOfATallSheet) {
    const auto panel = open(ShareContentView_iPhone::standardDisableIndexSets());
    EXPECT_EQ(shownTags(*panel), (std::vector<NSInteger>{1, 2, 3, 4, 6}));
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 248, 320, 320));
    EXPECT_TRUE(CGAffineTransformIsIdentity(panel->containerView()->transform()));
    EXPECT_EQ(panel->contentView()->frame(), CGRectMake(10, 10, 300, 250));
    EXPECT_EQ(panel->cancelButton()->frame(), CGRectMake(10, 270, 300, 40));

    // Cells of 75 × 70 (a 44-point icon and its name), four to a row, rows 20 apart under the title.
    const auto shown = items(*panel);
    // With four columns of 75, the first centre is at 37.5. Rows start below the 70-point title,
    // so the first row's centre is at 70 + 35 = 105 and the next one is 70 + 20 lower, at 195. The
    // fifth target wraps to the first column.
    const std::vector<CGPoint> centres{{37.5, 105}, {112.5, 105}, {187.5, 105}, {262.5, 105}, {37.5, 195}};
    const std::vector<std::string> names{"WeChat", "Moments", "QQ", "Weibo", "QZone"};
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& item = shown[i];
        EXPECT_EQ(item->bounds().size, CGSizeMake(75, 70));
        EXPECT_EQ(item->center(), centres[i]);
        // The icon is looked up by tag, since place and index drift apart: the fifth item has tag
        // 6.
        const std::string icon = ShareContentView_iPhone::iconNameList()[static_cast<size_t>(item->tag())];
        EXPECT_EQ(item->imageForState(UIControlStateNormal), UIImage::imageNamed(icon + "_default"));
        EXPECT_EQ(item->imageForState(UIControlStateHighlighted), UIImage::imageNamed(icon + "_pressed"));
        EXPECT_EQ(item->titleForState(UIControlStateNormal), names[i]);
        EXPECT_EQ(item->titleLabel()->font()->pointSize(), StyleGuide_iPhone::smallFontStyle()->pointSize());
        EXPECT_TRUE(item->titleColorForState(UIControlStateHighlighted)
                        ->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
        // The icon centred at the top, the name's text centred under it (the label starts where it starts).
        item->layoutIfNeeded();
        // A 44-point icon in a 75-point cell leaves (75 - 44) / 2 = 15.5 on either side, and the
        // name begins 4 points under it.
        EXPECT_EQ(item->imageView()->frame(), CGRectMake(15.5, 0, 44, 44));
        EXPECT_EQ(item->titleLabel()->frame().origin.y, 48);
        NSTextAttributes font;
        font.font = item->titleLabel()->font();
        const CGFloat nameWidth = sizeWithAttributes(names[i], font).width;
        EXPECT_NEAR(item->titleLabel()->frame().origin.x, (75 - nameWidth) / 2, 1e-9);
    }
}

TEST_F(ShareContentViewTest, ANameWiderThanItsCellStaysCentredAndWhole) {
    // On a narrow screen the cells are 35 points wide, less than "Moments" needs.
    auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, CGRectMake(0, 0, 160, 568));
    // The side margins leave a card of 140, a quarter of which is 35. Only index 2, Moments, stays
    // enabled, and reloadShareItems() builds the grid without showing the sheet.
    panel->setDisableIndexSets({0, 1, 3, 4, 5, 6, 7});
    panel->reloadShareItems();
    const auto moments = items(*panel).at(0);
    NSTextAttributes font;
    font.font = moments->titleLabel()->font();
    const CGFloat nameWidth = sizeWithAttributes("Moments", font).width;
    ASSERT_GT(nameWidth, 35);
    moments->layoutIfNeeded();
    // The start is negative here: a name 45 wide would begin at (35 - 45) / 2 = -5 and stick out
    // by 5 on both sides. The label must be at least as wide as the text, or the name would be cut
    // short.
    EXPECT_NEAR(moments->titleLabel()->frame().origin.x, (35 - nameWidth) / 2, 1e-9);
    EXPECT_GE(moments->titleLabel()->frame().size.width, nameWidth);
}

TEST_F(ShareContentViewTest, WithoutWeChatAndQQOnlyWeiboShowsOnAShortSheet) {
    LocalWeChat::setInstalled(false);
    LocalQQ::setInstalled(false);
    const auto panel = open(ShareContentView_iPhone::standardDisableIndexSets());
    EXPECT_EQ(shownTags(*panel), std::vector<NSInteger>{ShareContentView_iPhone::SinaWeibo});
    EXPECT_EQ(items(*panel)[0]->center(), CGPointMake(37.5, 105));
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 348, 320, 220));
    EXPECT_EQ(panel->contentView()->frame(), CGRectMake(10, 10, 300, 150));
    EXPECT_EQ(panel->cancelButton()->frame(), CGRectMake(10, 170, 300, 40));
    EXPECT_TRUE(driver.isOnScreen(panel->cancelButton()));
}

TEST_F(ShareContentViewTest, TheSheetHeightFollowsTheTargetsShown) {
    struct Case {
        std::set<NSInteger> disabled;
        CGFloat height;
    };
    // An index outside the table leaves no target out, so it cannot cut the second row off.
    for (const Case& c : {Case{{}, 320}, Case{{0, 1, 2}, 320}, Case{{0, 1, 2, 3}, 220}, Case{{0, 1, 5, 7, 9}, 220},
                          Case{{0, 5, 7, 8, 9, 10}, 320}, Case{{0, 1, 2, 3, 4, 5, 6, 7}, 220}}) {
        // Up to four targets, none included, give 220, and five to eight give 320. Leaving out {0,
        // 5, 7, 8, 9, 10} still shows five targets, whereas taking its six entries from the
        // table's eight would leave two and a single row.
        auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, shell->bounds());
        panel->setDisableIndexSets(c.disabled);
        panel->reloadShareItems();
        SCOPED_TRACE(shownTags(*panel).size());
        // A grid that is laid out but not yet shown is shifted down by the sheet's own height: 320
        // puts the lower edge at 888 and the top at 568, just past the screen.
        EXPECT_EQ(panel->containerView()->bounds().size.height, c.height);
        EXPECT_EQ(CGRectGetMaxY(panel->containerView()->frame()), 568 + c.height);   // waits below the screen
    }
}

TEST_F(ShareContentViewTest, TheDimFadesInThenTheSheetSlidesUp) {
    auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, shell->bounds());
    shell->addSubview(panel);
    panel->show();
    EXPECT_EQ(panel->containerView()->transform().ty, 320);
    EXPECT_FALSE(panel->layer()->animationKeys().empty());
    driver.pump(0.1);
    // Properties take their final values as soon as an animation begins, so the identity transform
    // here means the slide has started, and the animation keys still present mean it has not
    // finished.
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_TRUE(CGAffineTransformIsIdentity(panel->containerView()->transform()));
    EXPECT_FALSE(panel->containerView()->layer()->animationKeys().empty());
    driver.pump(0.3);
    EXPECT_TRUE(panel->containerView()->layer()->animationKeys().empty());
}

TEST_F(ShareContentViewTest, ATapReportsTheTargetsFixedIndexAndTheSheetStays) {
    const auto panel = open({0, 1, 5, 7});
    ASSERT_EQ(shownTags(*panel), (std::vector<NSInteger>{2, 3, 4, 6}));
    ASSERT_TRUE(driver.tapText("QZone"));
    ASSERT_TRUE(driver.tapText("Moments"));
    EXPECT_EQ(screen->picked, (std::vector<NSInteger>{6, 2}));
    driver.pump(5);
    EXPECT_EQ(panel->superview(), shell);
}

TEST_F(ShareContentViewTest, LaterDisabledTargetsDoNotChangeAShownGrid) {
    const auto panel = open({0, 5, 7});
    // The second show() must not lay the grid out afresh: with these indices only Weibo would be
    // left and the height would drop to 220.
    panel->setDisableIndexSets({0, 1, 2, 3, 5, 6, 7});
    panel->show();
    driver.pump(0.4);
    EXPECT_EQ(shownTags(*panel), (std::vector<NSInteger>{1, 2, 3, 4, 6}));
    EXPECT_EQ(panel->containerView()->bounds().size.height, 320);
}

TEST_F(ShareContentViewTest, ATapOutsideTheSheetDoesNothing) {
    const auto panel = open({0, 5, 7});
    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 100)));
    EXPECT_EQ(behindTaps, 0);
    EXPECT_TRUE(screen->picked.empty());
    driver.pump(1);
    EXPECT_EQ(panel->superview(), shell);
    EXPECT_EQ(panel->alpha(), 1);
}

TEST_F(ShareContentViewTest, CancelSlidesTheSheetDownFadesAndLeaves) {
    std::weak_ptr<ShareContentView_iPhone> weak = open({0, 5, 7});
    ASSERT_TRUE(driver.tapText("Cancel"));
    // The shell owns the sheet until it leaves. Holding it here keeps it alive past its removal,
    // so that its superview can still be read; the reset at the end then shows that nothing else
    // holds it.
    auto panel = weak.lock();
    ASSERT_TRUE(panel);
    // The slide down sets the shift at once, while the fade waits for the slide to end. After 0.3
    // seconds alpha is already 0 but the sheet is still in place, and it is removed within 0.1
    // more.
    EXPECT_EQ(panel->containerView()->transform().ty, 320);
    EXPECT_EQ(panel->alpha(), 1);
    driver.pump(0.3);
    EXPECT_EQ(panel->alpha(), 0);
    EXPECT_EQ(panel->superview(), shell);
    driver.pump(0.1);
    EXPECT_FALSE(panel->superview());
    EXPECT_TRUE(screen->picked.empty());
    // Nothing of its own animations keeps it once it has left.
    panel.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ShareContentViewTest, APickWhileTheSheetGoesIsNotASecondShare) {
    screen->dismissesOnPick = true;
    const auto panel = open({0, 5, 7});
    const auto weibo = driver.find<UIButton>(ViewQuery::text("Weibo"));
    const auto qq = driver.find<UIButton>(ViewQuery::text("QQ"));
    ASSERT_TRUE(weibo && qq);
    ASSERT_TRUE(driver.tap(weibo));
    driver.pump(0.05);
    // The events go to the buttons directly, past any hit testing, so the second pick is seen to
    // be refused by the sheet's own handling.
    qq->sendActionsForControlEvents(UIControlEventTouchUpInside);
    panel->cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    driver.pump(0.5);
    EXPECT_EQ(screen->picked, std::vector<NSInteger>{ShareContentView_iPhone::SinaWeibo});
    EXPECT_FALSE(panel->superview());
}

TEST_F(ShareContentViewTest, WithoutADelegateATapOnlyPresses) {
    const auto panel = open({0, 5, 7});
    panel->setDelegate({});
    EXPECT_TRUE(driver.tapText("QZone"));
    driver.pump(1);
    EXPECT_EQ(panel->superview(), shell);
}

TEST_F(ShareContentViewTest, TheOpenSheetShowsItsIconsOnTheCardOverTheDimmedScreen) {
    open(ShareContentView_iPhone::standardDisableIndexSets());
    const std::string path = driver.savePNG("share-panel-open");
    ASSERT_FALSE(path.empty());
    const auto picture = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(picture);
    const NSData pixels = picture->bgraPixels();
    auto at = [&](CGFloat x, CGFloat y) {
        return pixelAt(pixels, picture->pixelWidth(), static_cast<size_t>(x * 2), static_cast<size_t>(y * 2));
    };
    // White dimmed by black at 0.3 above the sheet; the card's own colour between its parts.
    EXPECT_TRUE(near(at(10, 30), {179, 179, 179, 255}, 2)) << at(10, 30);
    // This point is in the 10-point margin beside the card, where the dim shows. White under black
    // at 0.3 is 255 × 0.7 = 178.5, hence 179.
    EXPECT_TRUE(near(at(5, 300), {179, 179, 179, 255}, 2)) << at(5, 300);
    // A height of 150 in the card falls between the first row's end at 140 and the second row's
    // start at 160, so no icon or name is hit.
    EXPECT_TRUE(near(at(160, 248 + 10 + 150), {249, 249, 247, 255}, 2)) << at(160, 408);
    // The sheet's card starts at 258 on screen; the first row's icons at 258 + 70, each 44 square in its
    // 75-point cell (plus the card's 10): WeChat green, then the Moments icon's light square.
    auto isGreen = [](const Pixel& p) { return p.green > 150 && p.red < 90 && p.blue < 110; };
    EXPECT_TRUE(isGreen(at(10 + 15.5 + 3, 328 + 3))) << at(28.5, 331);
    EXPECT_TRUE(isGreen(at(10 + 15.5 + 41, 328 + 10))) << at(66.5, 338);
    EXPECT_FALSE(isGreen(at(10 + 15.5 + 47, 328 + 22)));
    // QQ blue in the third cell, Weibo red in the fourth, QZone yellow in the second row's first.
    auto isBlue = [](const Pixel& p) { return p.blue > 180 && p.red < 80; };
    auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 80 && p.blue < 80; };
    auto isYellow = [](const Pixel& p) { return p.red > 230 && p.green > 160 && p.blue < 60; };
    EXPECT_TRUE(isBlue(at(10 + 150 + 18, 328 + 4))) << at(178, 332);
    EXPECT_TRUE(isRed(at(10 + 225 + 18, 328 + 4))) << at(253, 332);
    EXPECT_TRUE(isYellow(at(10 + 15.5 + 4, 328 + 90 + 4))) << at(29.5, 422);
    // Dark name text under the first icon, red "Cancel" in the middle of the button.
    int darkInk = 0;
    for (CGFloat y = 328 + 48; y < 328 + 62; y += 0.5)
        for (CGFloat x = 10; x < 85; x += 0.5) {
            const Pixel p = at(x, y);
            darkInk += (p.red < 130 && p.green < 130 && p.blue < 130) ? 1 : 0;
        }
    EXPECT_GT(darkInk, 15);
    int redInk = 0;
    // The button covers y 518 to 558, as 248 + 270 is 518. Besides strong red, a pixel counts when
    // its red exceeds its green by more than 80, which takes in the paler edges of the letters.
    for (CGFloat y = 518; y < 558; y += 0.5)
        for (CGFloat x = 130; x < 190; x += 0.5) redInk += isRed(at(x, y)) || at(x, y).red - at(x, y).green > 80;
    EXPECT_GT(redInk, 15);
}

}  // namespace
