/*
 * Shows mask views and the two HUDs in a window on a manual clock and checks where they sit, which
 * touches they take and when they leave. Showing one puts it in an overlay inside a normal-level
 * window; dismissing it takes that overlay out again. The tip tests follow appearance, waiting
 * time and fade-out as three stretches of clock time. The layout tests raise the keyboard or turn
 * the interface and run the loop before reading the content's centre, and the last test reads
 * blended colours from a rendered picture.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZMaskView.h"
#include "KZLibraries/KZProgressHUD.h"
#include "KZLibraries/KZTipsHUD.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestHome.h"

namespace {

class MaskViewHUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A white screen underneath, so that what the overlay adds shows in a picture.
        window->setBackgroundColor(UIColor::whiteColor());
        // Makes this the visible normal-level window in which the overlays are expected to appear.
        window->makeKeyAndVisible();
        // This small view counts among the window's subviews, so a test that counts them finds one
        // more than the overlays.
        showView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, 1)));
    }
    // Runs the loop until idle so that work queued by adding the view is finished before the test
    // goes on.
    void showView(const std::shared_ptr<UIView>& view) {
        window->addSubview(view);
        NSRunLoop::mainRunLoop().runUntilIdle();
    }

    TestHome home;
    // Declared before the window so that the clock is already in place when the window is made.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIWindow> window = make<UIWindow>();
};

void expectPointNear(CGPoint actual, CGPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

TEST_F(MaskViewHUDTest, ShowsInAFreshOverlayOnTheFrontMostNormalWindowAndDismissesOutOfIt) {
    // Made after the fixture's window and on a higher level, so choosing simply the front-most
    // window would pick this one.
    auto alertWindow = make<UIWindow>();
    alertWindow->setWindowLevel(UIWindowLevelAlert);
    alertWindow->setHidden(false);
    auto mask = make<KZMaskView>(&KZMaskView::initWithFrame, UIScreen::mainScreen()->bounds());
    EXPECT_FALSE(mask->isVisible());

    mask->show();
    // Held here because dismissing gives the mask view another overlay, and the checks below still
    // need the one that was on screen.
    auto overlay = mask->overlayView();
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(overlay->superview(), window);   // not the alert-level window, though it is in front
    EXPECT_EQ(mask->superview(), overlay);
    EXPECT_TRUE(CGRectEqualToRect(overlay->frame(), UIScreen::mainScreen()->bounds()));

    mask->dismiss();
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    // The mask view has a different overlay after dismissal, so code that needs it has to ask
    // again instead of keeping the old pointer.
    EXPECT_NE(mask->overlayView(), overlay);

    // Dismissing a hidden mask view leaves it alone.
    mask->dismiss();
    EXPECT_FALSE(mask->isVisible());
    alertWindow->setHidden(true);
}

TEST_F(MaskViewHUDTest, WithoutANormalWindowTheOverlayStaysOutsideAnyWindow) {
    // The application forgets the fixture's window too, although the fixture still holds it, so
    // show() finds nothing to attach the overlay to.
    UIApplication::sharedApplication()->reset();   // no windows at all
    auto mask = make<KZMaskView>(&KZMaskView::initWithFrame, UIScreen::mainScreen()->bounds());
    mask->show();
    EXPECT_EQ(mask->overlayView()->superview(), nullptr);
    EXPECT_EQ(mask->window(), nullptr);
    mask->dismiss();   // the shown mask and its overlay hold each other
}

// Whether a touch reaches a button that fills the screen underneath, by mask type.
struct MaskTypeCase {
    int maskType;
    bool tapReachesScreen;
};
class MaskViewTouchTest : public MaskViewHUDTest, public ::testing::WithParamInterface<MaskTypeCase> {};

TEST_P(MaskViewTouchTest, OnlyTheClearAndBlackMasksSwallowTouches) {
    auto button = make<UIControl>(&UIControl::initWithFrame, UIScreen::mainScreen()->bounds());
    // Added before the mask is shown, so the overlay lies in front and the button is hit only if
    // the overlay lets the touch through.
    showView(button);
    auto mask = make<KZMaskView>(&KZMaskView::initWithFrame, UIScreen::mainScreen()->bounds());
    mask->setMaskType(GetParam().maskType);
    mask->show();
    // Real hit-testing decides who a finger there would touch.
    const auto hit = window->hitTest(CGPointMake(160, 300), nullptr);
    EXPECT_EQ(hit == button, GetParam().tapReachesScreen);
    // Together the two checks name the exact view: a touch that is stopped lands on the overlay,
    // not on the mask view inside it. This has to be read before dismiss(), which replaces the
    // overlay.
    EXPECT_EQ(hit == mask->overlayView(), !GetParam().tapReachesScreen);
    mask->dismiss();
}

// Type 7 is none of the blocking types and lets touches through just as type 1 does.
INSTANTIATE_TEST_SUITE_P(MaskTypes, MaskViewTouchTest,
                         ::testing::Values(MaskTypeCase{1, true}, MaskTypeCase{2, false}, MaskTypeCase{3, false},
                                           MaskTypeCase{7, true}));

TEST_F(MaskViewHUDTest, ATipDismissesItselfAfterItsDurationOnTheClock) {
    // The timer starts when the appearance of 0.15 s is over, so it is due at 2.15 s and the
    // fade-out of 0.2 s ends at 2.35 s. The checks below fall at 2.1, 2.2 and 2.4 s.
    auto hud = KZTipsHUD::showWithTips("Saved");
    EXPECT_EQ(hud, KZTipsHUD::sharedHUD());
    ASSERT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->tipsLabel()->text(), "Saved");
    EXPECT_EQ(hud->window(), window);

    clock->advance(0.15 + 1.95);   // appearance, then not quite the 2 s
    EXPECT_TRUE(hud->isVisible());
    clock->advance(0.1);           // the timer fires: the fade-out starts
    EXPECT_TRUE(hud->isVisible());
    clock->advance(0.2);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->window(), nullptr);
}

TEST_F(MaskViewHUDTest, ATipWaitsWhileTheRunLoopTracks) {
    auto hud = KZTipsHUD::showWithTips("Saved");
    // Finishes the appearance, so the waiting time of 2 s is running when tracking begins.
    clock->advance(0.15);
    NSRunLoop::mainRunLoop().pushMode(UITrackingRunLoopMode);
    // Far longer than the waiting time: the tip's timer doesn't fire in the tracking mode, unlike
    // the tween's timer, which keeps running during a drag.
    clock->advance(5);
    EXPECT_TRUE(hud->isVisible());
    NSRunLoop::mainRunLoop().popMode();
    // Back in the default mode the overdue timer fires during this short step. The fade-out starts
    // only then, so it needs the separate advance that follows.
    clock->advance(0.01);
    clock->advance(0.25);
    EXPECT_FALSE(hud->isVisible());
}

TEST_F(MaskViewHUDTest, ASecondTipRestartsTheTimeFromItsOwnAppearance) {
    auto hud = KZTipsHUD::showWithTips("First");
    clock->advance(1.0);
    // Shown while the first tip is still up. The same shared HUD takes the new text, and the first
    // tip's timer must no longer end it.
    KZTipsHUD::showWithTips("Second");
    EXPECT_EQ(hud->tipsLabel()->text(), "Second");
    EXPECT_EQ(window->subviews().size(), 2u);   // the shown view and one overlay
    clock->advance(1.5);   // 2.5 s: past the first tip's end (2.15 s + 0.2 s)
    EXPECT_TRUE(hud->isVisible());
    clock->advance(0.6);   // 3.1 s: the second tip's timer (1.15 s + 2 s) has not fired yet
    EXPECT_TRUE(hud->isVisible());
    clock->advance(0.3);   // 3.4 s: fired at 3.15 s, faded out by 3.35 s
    EXPECT_FALSE(hud->isVisible());
}

TEST_F(MaskViewHUDTest, ABlankTipShowsNothingAndAnUnknownTypeHasNoIcon) {
    // Blank text still returns the shared HUD, so the caller gets an object even though nothing
    // appears.
    auto hud = KZTipsHUD::showWithTips("   ");
    EXPECT_EQ(hud, KZTipsHUD::sharedHUD());
    EXPECT_FALSE(hud->isVisible());

    KZTipsHUD::showWithTips("Plain", 7);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->icon(), nullptr);
    // Without an icon the label fills the 200 × 110 box except for a margin of 5 on each side: 190
    // × 100.
    EXPECT_TRUE(CGRectEqualToRect(hud->tipsLabel()->frame(), CGRectMake(5, 5, 190, 100)));
    EXPECT_EQ(hud->tipsLabel()->superview(), hud->contentView());
}

TEST_F(MaskViewHUDTest, EachTipsTypeShowsItsIconAboveTheText) {
    // The resources directory is shared by the whole process, so the old value is kept and put
    // back at the end.
    const std::string previous = UIImage::resourcesDirectory();
    std::filesystem::create_directories(home.path() + "/images");
    // The position in this list is the tip's type code, from 0 to 3.
    const std::string names[] = {"KZTipNotify", "KZTipWarning", "KZTipError", "KZTipSuccess"};
    for (const auto& name : names) {
        auto picture = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 14, 14));
        picture->setBackgroundColor(UIColor::greenColor());
        ASSERT_TRUE(picture->renderToPNG(home.path() + "/images/" + name + "@2x.png"));
    }
    // Names the folder above "images", where the pictures were written, and has to be set before
    // the first lookup of an icon.
    UIImage::setResourcesDirectory(home.path());

    for (int type = 0; type < 4; ++type) {
        auto hud = KZTipsHUD::showWithTips("Done", type);
        ASSERT_NE(hud->icon(), nullptr) << type;
        // Compares pointers, so the lookup has to give the same image object each time it is asked
        // for a name.
        EXPECT_EQ(hud->icon(), UIImage::imageNamed(names[type])) << type;
        EXPECT_EQ(hud->iconImageView()->image(), hud->icon());
        // The icon is centred across the box: (200 - 28) / 2 = 86. The text below it starts at 65
        // and is 40 high, ending 5 above the box's lower edge.
        EXPECT_TRUE(CGRectEqualToRect(hud->iconImageView()->frame(), CGRectMake(86, 25, 28, 28)));
        EXPECT_EQ(hud->iconImageView()->superview(), hud->contentView());
        EXPECT_TRUE(CGRectEqualToRect(hud->tipsLabel()->frame(), CGRectMake(5, 65, 190, 40)));
    }
    // A plain tip shown while the icon one is up takes the icon away.
    auto hud = KZTipsHUD::showWithTips("Plain");
    // Looks for image views among the subviews, because an icon view left behind would still show
    // even if icon() answered null.
    for (const auto& view : hud->contentView()->subviews()) EXPECT_EQ(std::dynamic_pointer_cast<UIImageView>(view), nullptr);
    UIImage::setResourcesDirectory(previous);
}

TEST_F(MaskViewHUDTest, TheHUDMovesUpWhileTheKeyboardIsUp) {
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 400, 200, 30));
    showView(field);
    auto hud = KZProgressHUD::showWithTips("Loading");
    clock->advance(0.15);
    // 45 % of 568 is 255.6, and the position is rounded down to 255.
    expectPointNear(hud->contentView()->center(), CGPointMake(160, std::floor(568 * 0.45)));

    field->becomeFirstResponder();
    NSRunLoop::mainRunLoop().runUntilIdle();
    // Gives the box time to finish its move before its centre is read.
    clock->advance(0.3);
    // 568 + 2 × 20 − 216 = 392 points free; 45 % of it.
    expectPointNear(hud->contentView()->center(), CGPointMake(160, 176));

    // Giving up the field hides the keyboard, and the box has to return to its first position
    // instead of staying at 176.
    field->resignFirstResponder();
    NSRunLoop::mainRunLoop().runUntilIdle();
    clock->advance(0.3);
    expectPointNear(hud->contentView()->center(), CGPointMake(160, 255));
}

struct OrientationCase {
    UIInterfaceOrientation orientation;
    // In the window's own coordinates, which stay 320 × 568 whichever way the interface is turned.
    CGPoint center;
    double angle;
};
class MaskViewOrientationTest : public MaskViewHUDTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(MaskViewOrientationTest, TheContentTurnsWithTheInterface) {
    auto hud = KZProgressHUD::showWithTips("Loading");
    // Turned after the HUD is up, so the content has to react to the change and not just read the
    // orientation when shown.
    UIApplication::sharedApplication()->setStatusBarOrientation(GetParam().orientation);
    NSRunLoop::mainRunLoop().runUntilIdle();
    const auto content = hud->contentView();
    // Turned to LandscapeRight, the top of the picture is the window's right edge, so 144 points
    // down from it is x = 320 - 144 = 176.
    expectPointNear(content->center(), GetParam().center);
    const CGAffineTransform t = content->transform();
    // For a rotation, a is the cosine and b the sine, so atan2 gives back the angle with its sign
    // and tells the two landscape turns apart.
    EXPECT_NEAR(std::atan2(t.b, t.a), GetParam().angle, 1e-6);
    // The application object is shared, so the orientation is put back for the tests that follow.
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientation::Portrait);
}

// In landscape the screen is 568 wide and 320 high: 45 % of 320 is 144, half of 568 is 284.
INSTANTIATE_TEST_SUITE_P(
    Orientations, MaskViewOrientationTest,
    ::testing::Values(OrientationCase{UIInterfaceOrientation::PortraitUpsideDown, CGPointMake(160, 568 - 255), std::numbers::pi},
                      OrientationCase{UIInterfaceOrientation::LandscapeRight, CGPointMake(320 - 144, 284), std::numbers::pi / 2},
                      OrientationCase{UIInterfaceOrientation::LandscapeLeft, CGPointMake(144, 284), -std::numbers::pi / 2}));

TEST_F(MaskViewHUDTest, ARenderedProgressHUDShowsItsBoxWhereItsFrameSays) {
    auto hud = KZProgressHUD::showWithTips("");
    clock->advance(0.15);
    // Half the box's width and height off its centre gives the corner: 160 - 100 = 60 and 255 - 55
    // = 200.
    const CGRect box = hud->contentView()->frame();   // 200 × 110 around (160, 255)
    ASSERT_NEAR(box.origin.x, 60, 1e-6);
    ASSERT_NEAR(box.origin.y, 200, 1e-6);

    auto image = window->renderedImage();
    ASSERT_NE(image, nullptr);
    const NSData pixels = image->bgraPixels();
    const size_t width = image->pixelWidth();
    // Four bytes per pixel in the order blue, green, red, alpha, hence the + 1. One channel is
    // enough, since black over white gives only grays.
    auto gray = [&](double x, double y) {   // green channel at a point, scale 2
        return static_cast<int>(pixels[(static_cast<size_t>(y * 2) * width + static_cast<size_t>(x * 2)) * 4 + 1]);
    };
    // White under the black mask at 0.5: mid gray; the box's black backing at 0.75 on top of that: dark.
    EXPECT_NEAR(gray(10, 10), 128, 6);
    // The samples lie 3 points to either side of an edge, clear of blended edge pixels. Outside,
    // 255 * 0.5 is about 128; inside, a quarter of that remains, about 32.
    EXPECT_NEAR(gray(box.origin.x - 3, 255), 128, 6);
    EXPECT_NEAR(gray(box.origin.x + 3, 255), 32, 6);
    EXPECT_NEAR(gray(160, box.origin.y + 3), 32, 6);
    // The lower edge is at 200 + 110 = 310, so this reads y = 313, where only the mask darkens the
    // white.
    EXPECT_NEAR(gray(160, box.origin.y + box.size.height + 3), 128, 6);
}

}  // namespace
