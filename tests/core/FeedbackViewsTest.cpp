/*
 * Checks the three pieces of feedback laid over a screen: the short tip, the wait box and the
 * turning pointers inside it. Layout is tested against measured text, behaviour by pumping the
 * driver's time, and looks by counting pixels in a saved picture. Tips let touches through, while
 * the wait box blocks the screen until it is dismissed, and several tests tap the screen
 * underneath to tell the two apart. The shared boxes are reused from one showing to the next, so
 * tests that show them repeatedly also check that nothing of the previous showing is left.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZProgressHUD.h"
#include "KZLibraries/KZTipsHUD.h"
#include "common/PointerLoadingView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "tests/core/SavedScreen.h"
#include "tests/core/ScreenUnderneathTest.h"

namespace {

// Compares with a small tolerance, since these frames come out of centring and transforms and may
// be off in the last digits.
void expectFeedbackFrame(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

// One line of text in the application's normal face, as wide as it is drawn.
double lineWidth(const std::string& text) {
    // Measuring with the font itself keeps the expected widths right when the font or its size
    // changes; fixed numbers would not be.
    NSTextAttributes attributes;
    attributes.font = StyleGuide_iPhone::normalFontStyle();
    return sizeWithAttributes(text, attributes).width;
}

using FeedbackViewsTest = ScreenUnderneathTest;

// Tips.

struct TipsTypeCase {
    int type;
    const char* icon;   // empty: a plain tip
};

class TipsHUDTypeTest : public FeedbackViewsTest, public ::testing::WithParamInterface<TipsTypeCase> {};

TEST_P(TipsHUDTypeTest, ShowsItsIconBeforeTheTextForTwoSecondsOnTheClock) {
    const TipsTypeCase& tipsCase = GetParam();
    auto hud = TipsHUD_iPhone::showWithTips("Saved", tipsCase.type);
    EXPECT_EQ(hud, TipsHUD_iPhone::sharedHUD());
    // Both sides need one pointer type to be compared, hence the cast to the base class.
    EXPECT_NE(std::static_pointer_cast<KZTipsHUD>(hud), KZTipsHUD::sharedHUD()) << "apart from the kit's own tip";
    driver.pump(0.15);   // popped in

    const auto box = hud->contentView();
    EXPECT_DOUBLE_EQ(box->alpha(), 1);
    const auto label = hud->tipsLabel();
    EXPECT_EQ(label->superview(), box);
    EXPECT_TRUE(driver.isOnScreen(driver.findText("Saved")));
    // The table marks a plain tip by an empty icon name, so the first character decides which
    // layout is expected.
    if (*tipsCase.icon) {
        const auto icon = hud->iconImageView();
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->image(), UIImage::imageNamed(tipsCase.icon));
        ASSERT_TRUE(icon->image()) << "the picture is among the resources";
        EXPECT_EQ(icon->superview(), box);
        // The icon takes x 12 to 28, and another 12 points of space put the text at 40. Without an
        // icon the text starts at 10.
        expectFeedbackFrame(icon->frame(), CGRectMake(12, 12, 16, 16));
        EXPECT_DOUBLE_EQ(label->frame().origin.x, 40);
    } else {
        EXPECT_FALSE(hud->iconImageView());
        EXPECT_DOUBLE_EQ(label->frame().origin.x, 10);
    }

    // The two seconds are counted from the end of the pop-in, which was pumped before. After 1.99
    // s the tip is still fully opaque, the next 0.01 s starts the fade, and 0.2 s later it has
    // left its window.
    driver.pump(1.99);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_DOUBLE_EQ(hud->contentView()->alpha(), 1);
    driver.pump(0.01);   // two seconds up: the fade begins
    driver.pump(0.2);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->window(), nullptr);
    EXPECT_FALSE(driver.findText("Saved"));
}

INSTANTIATE_TEST_SUITE_P(Types, TipsHUDTypeTest,
                         ::testing::Values(TipsTypeCase{0, "icon_prompt"}, TipsTypeCase{1, "icon_caveat"},
                                           TipsTypeCase{2, "icon_wrong"}, TipsTypeCase{3, "icon_determine"},
                                           TipsTypeCase{4, ""}, TipsTypeCase{-1, ""}),
                         [](const ::testing::TestParamInfo<TipsTypeCase>& info) {
                             // GoogleTest allows letters, digits and underscores in the name of a
                             // case, so the minus sign of -1 has to be spelled out.
                             return info.param.type < 0 ? std::string("Minus1") : "Type" + std::to_string(info.param.type);
                         });

TEST_F(FeedbackViewsTest, ATipOfBlankTextIsNotShown) {
    for (const std::string text : {"", "   ", " \n\t "}) {
        SCOPED_TRACE("\"" + text + "\"");
        auto withType = TipsHUD_iPhone::showWithTips(text, 2);
        auto plain = TipsHUD_iPhone::showWithTips(text);
        // The shared tip is returned even when nothing is shown, so callers can use the result
        // without checking it.
        EXPECT_EQ(withType, TipsHUD_iPhone::sharedHUD());
        EXPECT_EQ(plain, TipsHUD_iPhone::sharedHUD());
        driver.pump(0.2);
        EXPECT_FALSE(plain->isVisible());
        EXPECT_EQ(plain->window(), nullptr);
    }
}

TEST_F(FeedbackViewsTest, TheTipsBoxFollowsItsText) {
    // One line without an icon: 20 across besides the text, 40 high.
    auto hud = TipsHUD_iPhone::showWithTips("Added to the cart");
    driver.pump(0.15);
    CGRect box = hud->contentView()->bounds();
    // Ten points on either side of the text. The width is rounded up, as a fraction less would cut
    // the line short.
    EXPECT_DOUBLE_EQ(box.size.width, 20 + std::ceil(lineWidth("Added to the cart")));
    EXPECT_DOUBLE_EQ(box.size.height, 40);
    expectFeedbackFrame(hud->tipsLabel()->frame(), CGRectMake(10, 10, box.size.width - 20, 20));

    // Shown again while up, with an icon and a text that wraps: the same box grows to the lines.
    const std::string longText =
        "The goods you chose are sold out in this store; choose another store or come back later";
    // Shown again without a dismissal in between: the box has to take on the new text, icon and
    // size while it is up.
    TipsHUD_iPhone::showWithTips(longText, 1);
    driver.pump(0.15);
    const auto sameBox = hud->contentView();
    box = sameBox->bounds();
    EXPECT_EQ(sameBox->superview(), hud);
    EXPECT_LE(box.size.width, 320 - 30) << "no wider than the screen leaves";
    EXPECT_GT(box.size.width, 250) << "the lines use the room there is";
    const auto label = hud->tipsLabel();
    // The text now starts at 40 and ends 10 before the right edge, so it is 50 narrower than the
    // box; 10 above and 10 below make it 20 lower.
    expectFeedbackFrame(label->frame(), CGRectMake(40, 10, box.size.width - 50, box.size.height - 20));
    // Asks how tall the text gets when wrapped to the label's present width; a height of 0 sets no
    // limit. The box must be exactly 20 taller than that.
    const CGSize lines = label->sizeThatFits(CGSizeMake(label->bounds().size.width, 0));
    EXPECT_GT(lines.height, 40) << "three lines or more";
    EXPECT_LE(lines.width, label->bounds().size.width);
    EXPECT_DOUBLE_EQ(box.size.height, lines.height + 20);
    // The box sits where the tip goes: centred across, at 45% of the height.
    EXPECT_NEAR(sameBox->center().x, 160, 1e-6);
    // 568 * 0.45 is 255.6, rounded down to 255 so that the box sits on a whole point.
    EXPECT_NEAR(sameBox->center().y, std::floor(568 * 0.45f), 1e-6);
}

TEST_F(FeedbackViewsTest, TouchesPassUnderATip) {
    TipsHUD_iPhone::showWithTips("Copied", 3);
    driver.pump(0.15);
    // The screen gets the tap through the tip, and the application as a whole is not blocked
    // either.
    EXPECT_TRUE(tapReachesTheScreen());
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
}

TEST_F(FeedbackViewsTest, AnErrorTipIsAWhiteBorderedBoxWithTheRedIconLeftOfDarkText) {
    auto hud = TipsHUD_iPhone::showWithTips("Network unavailable", 2);
    driver.pump(0.15);
    const SavedScreen screen(driver.savePNG("core-tips-error"));
    ASSERT_TRUE(screen.loaded());
    const CGRect box = SavedScreen::frameOf(hud->contentView());
    const CGRect icon = SavedScreen::frameOf(hud->iconImageView());
    const CGRect text = SavedScreen::frameOf(hud->tipsLabel());

    // The thin border in 0xDADADA against the white screen, the inside white.
    const Pixel border = screen.at(CGRectGetMidX(box), CGRectGetMinY(box) + 0.25);
    EXPECT_TRUE(border.red < 245 && border.red > 200) << border;
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMidX(box), CGRectGetMinY(box) + 5)));
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMinX(box) - 3, CGRectGetMidY(box))));
    // The red disc of the error icon, left of the text.
    const Pixel disc = screen.at(icon.origin.x + 3, icon.origin.y + 8);
    EXPECT_TRUE(disc.red > 200 && disc.green < 90 && disc.blue < 90) << disc;
    // The icon covers 16 by 16 = 256 points, so a count above 300 is one of pixels on a screen
    // with several to a point.
    EXPECT_GT(screen.count(icon, [](const Pixel& p) { return p.red > 200 && p.green < 90; }), 300);
    EXPECT_LT(CGRectGetMaxX(icon), CGRectGetMinX(text));
    EXPECT_GT(screen.count(text, isDarkTextPixel), 100) << "the text in dark grey";
    // The strip starts 2 points below the top edge and ends 2 above the bottom one, which keeps
    // the border's horizontal lines out of the count.
    EXPECT_EQ(screen.count(CGRectMake(CGRectGetMinX(box), CGRectGetMinY(box) + 2, 10, box.size.height - 4),
                           isDarkTextPixel),
              0)
        << "nothing written over the left margin";
}

// The wait box.

TEST_F(FeedbackViewsTest, TheWaitBoxIsAtLeast120WideAndOtherwiseFitsItsOneLine) {
    struct Case {
        std::string text;
        double width;
    };
    const std::string medium = "Submitting your order, please wait";
    const std::string overlong =
        "Submitting your order with every item, coupon and address you chose, please wait a little longer";
    // The 50 points besides the text are 40 before it and 10 after it. The longest text may take
    // 320 - 80 = 240 points, which makes the box at most 290 wide; short and empty texts fall back
    // on 120.
    for (const Case& c : {Case{"Wait", 120}, Case{"", 120}, Case{medium, std::ceil(lineWidth(medium)) + 50},
                          Case{overlong, 290}}) {
        SCOPED_TRACE(c.text);
        auto hud = ProgressHUD_iPhone::showWithTips(c.text);
        driver.pump(0.15);
        const auto box = hud->contentView();
        // A text cut in the middle can come out a little narrower than the room it was given, so
        // the longest case is allowed 10 points of difference. The upper limit on the next line
        // has no such leeway.
        EXPECT_NEAR(box->bounds().size.width, c.width, c.width == 290 ? 10 : 1e-6);
        EXPECT_LE(box->bounds().size.width, 290) << "no wider than the screen less 80, plus 50";
        EXPECT_DOUBLE_EQ(box->bounds().size.height, 40);
        const auto label = hud->tipsLabel();
        EXPECT_EQ(label->superview(), box);
        expectFeedbackFrame(label->frame(), CGRectMake(40, 0, box->bounds().size.width - 50, 40));
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(label->numberOfLines(), 1);
        EXPECT_EQ(label->lineBreakMode(), NSLineBreakMode::ByTruncatingMiddle);
        // Dismissed in each round, so that the next text is measured in a box opened anew rather
        // than in one still up.
        ProgressHUD_iPhone::dismissSharedHUD();
        driver.pump(0.2);
    }
}

TEST_F(FeedbackViewsTest, ShowingTheWaitBoxAgainLeavesOneBoxSizedForTheNewText) {
    auto hud = ProgressHUD_iPhone::showWithTips("Wait");
    driver.pump(0.15);
    const std::string second = "Uploading your photo to the server";
    ProgressHUD_iPhone::showWithTips(second);
    driver.pump(0.15);

    std::vector<std::shared_ptr<UIView>> boxes;
    // Listing the subviews, rather than asking for the content view, would reveal an old box left
    // behind the new one.
    for (const auto& view : hud->subviews()) boxes.push_back(view);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], hud->contentView());
    EXPECT_DOUBLE_EQ(boxes[0]->bounds().size.width, std::ceil(lineWidth(second)) + 50);
    EXPECT_EQ(hud->tipsLabel()->text(), second);
    EXPECT_FALSE(driver.findText("Wait"));
    EXPECT_EQ(hud->loadingView()->superview(), boxes[0]) << "the pointers moved into the new box";
    // Moving to the new box takes the pointers out of the old one, and leaving a view stops their
    // animation, so it has to be running again here.
    EXPECT_TRUE(hud->loadingView()->isAnimating());
}

TEST_F(FeedbackViewsTest, ThePointersTurnLeftOfTheTextWhileTheWaitBoxIsUp) {
    auto hud = ProgressHUD_iPhone::showWithTips("Loading");
    driver.pump(0.15);
    const auto loading = hud->loadingView();
    EXPECT_EQ(loading->superview(), hud->contentView());
    expectFeedbackFrame(loading->frame(), CGRectMake(10, 10, 20, 20));
    EXPECT_FALSE(hud->activityIndicatorView()->superview()) << "the platform's spinner is never shown";
    ASSERT_EQ(loading->pointerList().size(), 8u);
    const CGAffineTransform before = loading->pointerList()[0]->transform();
    driver.pump(0.1);
    // For a rotation, `b` is the sine of the angle, so a changed value means the pointer has
    // turned.
    EXPECT_NE(loading->pointerList()[0]->transform().b, before.b);

    ProgressHUD_iPhone::dismissSharedHUD();
    // Checked before any time passes: the animation must not run on through the fade.
    EXPECT_FALSE(loading->isAnimating()) << "stopped as the dismissal begins";
    driver.pump(0.2);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->window(), nullptr);
}

TEST_F(FeedbackViewsTest, TheScreenUnderTheWaitBoxTakesNoTouchUntilItIsDismissed) {
    ProgressHUD_iPhone::showWithTips("Paying");
    driver.pump(0.15);
    EXPECT_FALSE(tapReachesTheScreen());
    // Well outside the box, near the bottom left corner, which shows that the mask covers more
    // than the box itself.
    EXPECT_FALSE(tapReachesTheScreen(CGPointMake(10, 550))) << "nowhere on the screen";

    ProgressHUD_iPhone::dismissSharedHUD();
    driver.pump(0.2);
    EXPECT_TRUE(tapReachesTheScreen());
}

TEST_F(FeedbackViewsTest, TheWaitBoxLiftsItsOwnBlockAndNoOneElses) {
    // Another owner blocks the whole application meanwhile (a session ending, a push being routed).
    auto other = std::make_unique<TouchBlock>();
    ProgressHUD_iPhone::showWithTips("Paying");
    // Begun after the wait box and still standing when it goes, so the two blocks overlap without
    // one enclosing the other. A single on and off switch would be turned off too early here.
    other->begin();
    driver.pump(0.15);
    ProgressHUD_iPhone::dismissSharedHUD();
    driver.pump(0.2);
    EXPECT_TRUE(UIApplication::sharedApplication()->isIgnoringInteractionEvents()) << "the other block stands";
    EXPECT_FALSE(tapReachesTheScreen());
    other.reset();   // its owner goes, and its block with it
    EXPECT_TRUE(tapReachesTheScreen());

    // Another box that blocks by its own mask: the wait box going leaves it blocking, and the other way round.
    KZProgressHUD::showWithTips("Kit box");
    ProgressHUD_iPhone::showWithTips("Paying");
    driver.pump(0.15);
    ProgressHUD_iPhone::dismissSharedHUD();
    driver.pump(0.2);
    // The wait box has gone but the kit's box is still up, so the screen must stay blocked.
    // Afterwards the order is reversed: the kit's box goes first and the wait box keeps blocking.
    EXPECT_FALSE(tapReachesTheScreen());
    ProgressHUD_iPhone::showWithTips("Paying");
    driver.pump(0.15);
    KZProgressHUD::dismissSharedHUD();
    driver.pump(0.2);
    EXPECT_FALSE(tapReachesTheScreen());
    ProgressHUD_iPhone::dismissSharedHUD();
    driver.pump(0.2);
    EXPECT_TRUE(tapReachesTheScreen());
}

TEST_F(FeedbackViewsTest, TheWaitBoxIsWhiteWithDarkPointersLeftOfTheText) {
    auto hud = ProgressHUD_iPhone::showWithTips("Loading");
    driver.pump(0.5);
    const SavedScreen screen(driver.savePNG("core-progress-hud"));
    ASSERT_TRUE(screen.loaded());
    const CGRect box = SavedScreen::frameOf(hud->contentView());
    const CGRect pointers = SavedScreen::frameOf(hud->loadingView());
    const CGRect text = SavedScreen::frameOf(hud->tipsLabel());
    EXPECT_NEAR(CGRectGetMidX(box), 160, 0.5);
    // Four points inside the right edge lies in the 10-point margin after the text, where nothing
    // but the background is drawn.
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMaxX(box) - 4, CGRectGetMidY(box))));
    // Dark enough to stand out from white, with red and blue nearly equal, so that coloured pixels
    // do not count as pointers.
    const auto grey = [](const Pixel& p) { return p.red < 180 && std::abs(p.red - p.blue) < 8; };
    EXPECT_GT(screen.count(pointers, grey), 40) << "the pointers";
    EXPECT_GT(screen.count(text, isDarkTextPixel), 100) << "the text";
    EXPECT_LT(CGRectGetMaxX(pointers), CGRectGetMinX(text) + 1);
    // The clear mask leaves the screen as it was.
    EXPECT_TRUE(isWhitePixel(screen.at(20, 20)));
}

// The pointer animation.

class PointerLoadingViewTest : public FeedbackViewsTest {
protected:
    std::shared_ptr<PointerLoadingView> startedIn(const std::shared_ptr<UIView>& parent) {
        // The view is made for the parent but not added to it, so adding is a step of its own and
        // comes before the start.
        auto loading = PointerLoadingView::loadingInView(parent);
        parent->addSubview(loading);
        loading->start();
        return loading;
    }
    static double angleOf(const std::shared_ptr<UIView>& view) {
        const CGAffineTransform t = view->transform();
        // Recovers the angle from the sine and cosine in the transform. The result lies between
        // -pi and pi, so full turns are lost and angles have to be compared with expectAngle().
        return std::atan2(t.b, t.a);
    }
    // Angles compared as turns of a wheel: a full turn more or less is the same place.
    static void expectAngle(double actual, double expected) {
        // The remainder brings the difference to the nearest turn: 2 pi against 0 leaves 0, and
        // 6.2 against 0 leaves about -0.08.
        EXPECT_NEAR(std::remainder(actual - expected, 2 * std::numbers::pi), 0, 1e-4)
            << actual << " against " << expected;
    }
};

TEST_F(PointerLoadingViewTest, ALoadingViewIsMadeCentredInAViewWithoutJoiningIt) {
    auto parent = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 320, 400));
    root->addSubview(parent);
    auto loading = PointerLoadingView::loadingInView(parent);
    // Centred in the parent's own coordinates: (320 - 40) / 2 = 140 and (400 - 40) / 2 = 180. The
    // parent's offset of 64 plays no part.
    expectFeedbackFrame(loading->frame(), CGRectMake(140, 180, 40, 40));
    EXPECT_EQ(loading->superview(), nullptr);
    EXPECT_EQ(loading->autoresizingMask(), UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                               UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    EXPECT_FALSE(loading->isAnimating());
    EXPECT_TRUE(loading->pointerList().empty()) << "no pointers before the first start";

    parent->addSubview(loading);
    // With all four margins flexible, the 100 points lost in height are shared above and below:
    // (300 - 40) / 2 = 130.
    parent->setFrame(CGRectMake(0, 64, 320, 300));
    expectFeedbackFrame(loading->frame(), CGRectMake(140, 130, 40, 40));   // it keeps to the middle
}

TEST_F(PointerLoadingViewTest, EightShrinkingPointersHangFromTheTopAndTurnAroundTheCentre) {
    auto loading = startedIn(root);
    const auto image = UIImage::imageNamed("loading_pointer");
    ASSERT_TRUE(image);
    const auto& pointers = loading->pointerList();
    ASSERT_EQ(pointers.size(), 8u);
    for (size_t i = 0; i < pointers.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& pointer = pointers[i];
        EXPECT_EQ(pointer->tag(), static_cast<NSInteger>(i));
        EXPECT_EQ(pointer->superview(), loading);
        EXPECT_EQ(pointer->bounds().size, image->size());
        // The anchor is given in units of the pointer's own height and lies 20 points below its
        // top, usually outside a short picture. With a height of 10 it would be 40 / 20 = 2.
        // Placed at the centre (20, 20), it puts the pointer's top at 0 and makes it turn around
        // the middle of the square.
        EXPECT_NEAR(pointer->layer()->anchorPoint().y, 40 / (2 * image->size().height), 1e-9);
        EXPECT_EQ(pointer->center(), CGPointMake(20, 20));
        EXPECT_NEAR(pointer->frame().origin.y, 0, 1e-6) << "hanging from the top edge";
        ASSERT_EQ(pointer->subviews().size(), 1u);
        const auto imageView = std::dynamic_pointer_cast<UIImageView>(pointer->subviews()[0]);
        ASSERT_TRUE(imageView);
        EXPECT_EQ(imageView->image(), image);
        // From full size for the first pointer down to 0.125 for the eighth. The scale sits on the
        // inner image view, which leaves the pointer's own transform to the turning.
        EXPECT_NEAR(imageView->transform().a, 1 - 0.125 * i, 1e-9);
        EXPECT_NEAR(imageView->transform().d, 1 - 0.125 * i, 1e-9);
    }
}

TEST_F(PointerLoadingViewTest, EachPointerTurnsOnceASecondBehindTheOneBeforeAndTheFigureRepeatsEveryTwoSeconds) {
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        auto loading = PointerLoadingView::loadingInView(root);
        loading->setLoadingDirection(direction);
        root->addSubview(loading);
        loading->start();
        const double turn = direction == 1 ? -2 * std::numbers::pi : 2 * std::numbers::pi;
        const auto& pointers = loading->pointerList();

        // A step is 0.02 s. A pointer that has been turning for t seconds stands at sin(t * pi /
        // 2) of its turn, quick at first and slow towards the end. After 0.5 s the first is at
        // sin(pi / 4), while the fifth, which began 0.48 s later, has had 0.02 s and is at
        // sin(0.01 pi).
        driver.pump(0.5);   // 25 steps
        EXPECT_NEAR(loading->currentTime(), 0.5, 1e-9);
        expectAngle(angleOf(pointers[0]), turn * std::sin(std::numbers::pi / 4));
        expectAngle(angleOf(pointers[4]), turn * std::sin(0.01 * std::numbers::pi));
        expectAngle(angleOf(pointers[7]), 0);   // not started yet
        // The first pointer goes the stated way: a quarter step on, it has moved further that way.
        const double at = angleOf(pointers[4]);
        driver.pump(0.02);
        // Multiplying by the signed turn makes the product positive when the pointer moved in the
        // stated direction, so one check serves both directions.
        EXPECT_GT((angleOf(pointers[4]) - at) * turn, 0);

        // 0.52 + 1.46 = 1.98 s, one step before the cycle ends. A completed turn counts as angle
        // 0, so the pointers all read as back at the top.
        driver.pump(1.46);   // 1.98 s
        EXPECT_NEAR(loading->currentTime(), 1.98, 1e-9);
        for (const auto& pointer : pointers) expectAngle(angleOf(pointer), 0);   // every pointer has come round
        // The time returns to 0 instead of reaching 2, and the half second that follows must give
        // the same angle as the first one did.
        driver.pump(0.02);   // the 100th step closes the cycle
        EXPECT_NEAR(loading->currentTime(), 0, 1e-9);
        driver.pump(0.5);
        EXPECT_NEAR(loading->currentTime(), 0.5, 1e-9);
        expectAngle(angleOf(pointers[0]), turn * std::sin(std::numbers::pi / 4));
        // Ends this round's animation, so the second direction is tested with one view on the
        // screen.
        loading->removeFromSuperview();
    }
}

TEST_F(PointerLoadingViewTest, StartingTwiceKeepsOneTimerThatRunsWhileAListIsDragged) {
    auto loading = startedIn(root);
    // A second timer would step the same clock twice as fast and show 0.2 after the pump below.
    loading->start();
    driver.pump(0.1);
    EXPECT_NEAR(loading->currentTime(), 0.1, 1e-9) << "five steps, not ten";

    // While a list is dragged the run loop is in tracking mode, in which a timer registered for
    // the default mode alone would stand still. The mode is popped again before the check.
    NSRunLoop::mainRunLoop().pushMode(UITrackingRunLoopMode);
    driver.pump(0.1);
    NSRunLoop::mainRunLoop().popMode();
    EXPECT_NEAR(loading->currentTime(), 0.2, 1e-9);
}

TEST_F(PointerLoadingViewTest, StoppingRemovingAndFreeingEndTheAnimation) {
    auto loading = startedIn(root);
    driver.pump(0.1);
    loading->stop();
    driver.pump(0.1);
    // Stopping freezes the time where it was; the return to zero belongs to the next start.
    EXPECT_NEAR(loading->currentTime(), 0.1, 1e-9);
    EXPECT_FALSE(loading->isAnimating());

    loading->start();
    EXPECT_NEAR(loading->currentTime(), 0, 1e-9) << "a start begins the cycle again";
    EXPECT_EQ(loading->pointerList().size(), 8u) << "the pointers are kept";
    loading->removeFromSuperview();
    EXPECT_FALSE(loading->isAnimating());

    // A running animation holds nothing alive: the view goes with its last owner, and its timer with it.
    loading->start();
    // The test holds the last strong reference once the view has left its parent. If the timer
    // also held the view, it would not expire below.
    std::weak_ptr<PointerLoadingView> weak = loading;
    loading.reset();
    EXPECT_TRUE(weak.expired());
    // Gives a timer that outlived its view the chance to fire and fail here rather than in a later
    // test.
    driver.pump(0.1);
}

TEST_F(PointerLoadingViewTest, AChangeOfStyleEmptiesTheViewUntilTheNextStart) {
    auto loading = startedIn(root);
    // The old pointers carry the other style's picture, so they are thrown away at once; the timer
    // goes on running over an empty list.
    loading->setLoadingStyle(1);
    EXPECT_TRUE(loading->subviews().empty());
    EXPECT_TRUE(loading->pointerList().empty());
    driver.pump(0.1);
    EXPECT_TRUE(loading->subviews().empty()) << "the running animation does not bring them back";
    loading->start();
    EXPECT_TRUE(loading->subviews().empty()) << "nor does a start while running";

    // Pointers are made by a start from rest, so after a change of style the view has to be
    // stopped first.
    loading->stop();
    loading->start();
    ASSERT_EQ(loading->pointerList().size(), 8u);
    const auto imageView = std::dynamic_pointer_cast<UIImageView>(loading->pointerList()[0]->subviews()[0]);
    ASSERT_TRUE(imageView);
    EXPECT_EQ(imageView->image(), UIImage::imageNamed("loading_pointer_white"));
    ASSERT_TRUE(imageView->image());

    // Setting the style it has keeps the pointers.
    loading->setLoadingStyle(1);
    EXPECT_EQ(loading->pointerList().size(), 8u);
}

TEST_F(PointerLoadingViewTest, WhitePointersShowOnADarkBackgroundAndDarkOnesOnWhite) {
    auto dark = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 100, 160, 100));
    dark->setBackgroundColor(UIColor::colorWithWhite(0.2, 1));
    root->addSubview(dark);
    auto white = startedIn(dark);
    // startedIn() has already started the view, so this change of style empties it. The start
    // right after it has no effect while the view is running; the stop and the start after that
    // bring in the white pointers.
    white->setLoadingStyle(1);
    white->start();
    white->stop();
    white->start();
    auto plain = PointerLoadingView::loadingInView(root);
    // Placed to the right of the dark area, which ends at x 160, so that the dark background
    // cannot enter the pixel counts, even in the square widened by 6 points below.
    plain->setFrame(CGRectMake(220, 130, 40, 40));
    root->addSubview(plain);
    plain->start();
    driver.pump(0.6);

    const SavedScreen screen(driver.savePNG("core-pointer-loading"));
    ASSERT_TRUE(screen.loaded());
    const CGRect onDark = SavedScreen::frameOf(white);
    const CGRect onWhite = SavedScreen::frameOf(plain);
    EXPECT_GT(screen.count(onDark, [](const Pixel& p) { return p.red > 200; }), 40) << "white pointers";
    EXPECT_GT(screen.count(onWhite, [](const Pixel& p) { return p.red < 160; }), 40) << "dark pointers";
    // Only the rim is drawn: the middle stays clear.
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMidX(onWhite), CGRectGetMidY(onWhite))));
    // Nothing outside the 40-point square.
    EXPECT_EQ(screen.count(CGRectInset(onWhite, -6, -6), [](const Pixel& p) { return p.red < 160; }),
              screen.count(onWhite, [](const Pixel& p) { return p.red < 160; }));
}

}  // namespace
