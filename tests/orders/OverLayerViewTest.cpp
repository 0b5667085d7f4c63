/*
 * Moves, dims and animates the floating cart icon, which lives in a window of its own, and checks
 * where it comes to rest. The tests act on it through touches, keyboard notifications or direct
 * calls and then read its translation, the place of its top left corner on the screen. Changes of
 * place are animated, so the driver's clock is pumped before a result is read. The last two tests
 * follow goods flying into the icon, started by the icon itself and by the goods sheet.
 */
#include "orders/OverLayerView.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "coupons/OverLayerAddEffectView.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/orders/CartScreenFixture.h"

namespace {

// The floating cart of 60 points at its place on the right of the screen, made visible (the app
// never shows it, so its window stays transparent and takes no touches) to be dragged.
class OverLayerViewTest : public CartScreenFixture {
protected:
    // The window carries the alpha of 0 that the icon is built with, so it is the window that is
    // made opaque. The icon's own alpha is left alone, because the dimming checks read it.
    std::shared_ptr<OverLayerView> makeOverlay() {
        auto overlay = make<OverLayerView>(&OverLayerView::initWithFrame, CGRectMake(260, 100, 60, 60));
        overlay->overLayerWindow()->setAlpha(1);
        overlay->setBackgroundColor(UIColor::redColor());
        return overlay;
    }
    // A drag of the icon's centre by the offset, released at once.
    void dragBy(const std::shared_ptr<OverLayerView>& overlay, CGPoint offset) {
        // The translation is the top left corner, so adding half of the 60 points gives the
        // centre: at (260, 100) the touch goes down at (290, 130). A failed assertion leaves this
        // helper but not the calling test.
        const CGPoint t = overlay->translation();
        const CGPoint from = CGPointMake(t.x + 30, t.y + 30);
        ASSERT_TRUE(driver.dragTouch(from, CGPointMake(from.x + offset.x, from.y + offset.y), 0.2, 10));
    }
};

TEST_F(OverLayerViewTest, ItIsBuiltTransparentInAWindowOfItsOwn) {
    // Built without makeOverlay, which would change the alpha checked here.
    auto overlay = make<OverLayerView>(&OverLayerView::initWithFrame, CGRectMake(260, 100, 60, 60));
    const auto window = overlay->overLayerWindow();
    EXPECT_EQ(window->bounds(), CGRectMake(0, 0, 60, 60));
    EXPECT_EQ(overlay->translation(), CGPointMake(260, 100));
    EXPECT_EQ(window->alpha(), 0);
    EXPECT_FALSE(window->isHidden());
    // One level below alerts, so an alert window covers the icon.
    EXPECT_EQ(window->windowLevel(), UIWindowLevelAlert - 1);
    // The frame passed in becomes the place and size of the window; inside it the icon starts at
    // the origin.
    EXPECT_EQ(overlay->frame(), window->bounds());
    EXPECT_EQ(overlay->superview(), window);
    overlay->show();
    EXPECT_FALSE(overlay->isShowing()) << "show does nothing";
    EXPECT_EQ(window->alpha(), 0);
    overlay->hide();
    EXPECT_FALSE(window->isHidden()) << "hide only acts on a showing icon";
}

TEST_F(OverLayerViewTest, ReleasedItSnapsToTheNearestEdgeOfItsQuarter) {
    struct Case {
        const char* name;
        CGPoint release;   // the translation at release
        CGPoint snapped;
    };
    // The room to move: 260 across, 508 down.
    const Case cases[] = {
        {"left, lower half, nearer the left", {40, 300}, {0, 300}},
        {"right, upper half, nearer the top", {200, 40}, {200, 0}},
        {"left, upper half, nearer the top", {100, 60}, {100, 0}},
        {"right, lower half, nearer the right", {240, 300}, {260, 300}},
        {"left, lower half, nearer the bottom", {100, 480}, {100, 508}},
        {"right, upper half, nearer the right", {250, 100}, {260, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto overlay = makeOverlay();
        const CGPoint start = overlay->translation();
        // The drag takes an offset, so the start is taken away: from (260, 100) to (40, 300) it is
        // (-220, 200).
        dragBy(overlay, CGPointMake(c.release.x - start.x, c.release.y - start.y));
        driver.pump(0.3);
        EXPECT_NEAR(overlay->translation().x, c.snapped.x, 0.01);
        EXPECT_NEAR(overlay->translation().y, c.snapped.y, 0.01);
        EXPECT_EQ(overlay->alpha(), 1) << "full while touched";
        driver.pump(3);
        EXPECT_EQ(overlay->alpha(), OverLayerView::kInactiveAlpha) << "dimmed 3 s after";
    }
}

TEST_F(OverLayerViewTest, ADragPastTheScreenKeepsTheIconOnIt) {
    auto overlay = makeOverlay();
    // Unchecked, this would end at (460, -200). Held to the room there is, 0 to 260 across and 0
    // to 508 down, it gives (260, 0).
    dragBy(overlay, CGPointMake(200, -300));
    driver.pump(0.3);
    EXPECT_EQ(overlay->translation(), CGPointMake(260, 0));
}

TEST_F(OverLayerViewTest, TheIconStepsAboveTheKeyboardAndBack) {
    auto overlay = makeOverlay();
    auto& center = NSNotificationCenter::defaultCenter();
    // The keyboard's top edge is at 352. At 100 the icon reaches down to 160 and need not move.
    const Value shown = Value::dictionary({{UIKeyboardFrameEndUserInfoKey, UIKeyboard::valueWithCGRect(CGRectMake(0, 352, 320, 216))},
                                           {UIKeyboardAnimationDurationUserInfoKey, 0.25}});
    center.postNotificationName(UIKeyboardDidShowNotification, nullptr, shown);
    EXPECT_EQ(overlay->translation(), CGPointMake(260, 100)) << "above the keyboard already";

    // Now the icon covers 400 to 460 and lies behind the keyboard, so it must go up to 352 - 60 =
    // 292. The place it had before is remembered for when the keyboard hides.
    dragBy(overlay, CGPointMake(0, 300));
    driver.pump(0.3);
    const CGPoint low = overlay->translation();
    EXPECT_EQ(low, CGPointMake(260, 400));
    center.postNotificationName(UIKeyboardDidShowNotification, nullptr, shown);
    driver.pump(0.3);
    EXPECT_EQ(overlay->translation(), CGPointMake(260, 292));
    center.postNotificationName(UIKeyboardDidHideNotification, nullptr, shown);
    driver.pump(0.3);
    EXPECT_EQ(overlay->translation(), low);
}

TEST_F(OverLayerViewTest, TheAddAnimationFliesGoodsFromTheMiddleIntoTheIcon) {
    auto overlay = makeOverlay();
    // Dimmed beforehand, so that the full alpha checked below must come from the animation's
    // start.
    overlay->setAlpha(OverLayerView::kInactiveAlpha);
    overlay->playAddAnimation();
    const auto flight = driver.find<OverLayerAddEffectView>(ViewQuery().includingOffscreen());
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->superview(), driver.window());
    EXPECT_EQ(flight->frame(), CGRectMake(260, 100, 60, 60));
    // Both points are relative to the flight view's corner at (260, 100). The middle of the
    // screen, (160, 284), becomes (-100, 184), and the end is the middle of the icon.
    EXPECT_EQ(flight->startCenterPoint(), CGPointMake(160 - 260, 284 - 100));
    EXPECT_EQ(flight->endCenterPoint(), CGPointMake(30, 30));
    EXPECT_EQ(flight->animateImageName(), "icon_float_trolley_default");
    EXPECT_TRUE(flight->isAnimating());
    EXPECT_EQ(overlay->alpha(), 1);
    driver.pump(2);
    EXPECT_FALSE(flight->superview()) << "the flight ends by itself";
    // Together with the 2 s above this makes 5.1 s, just past the 5 s after which the icon dims.
    driver.pump(3.1);
    EXPECT_EQ(overlay->alpha(), OverLayerView::kInactiveAlpha) << "dimmed 5 s after";
}

TEST_F(OverLayerViewTest, TheSkuChooserCanFlyItsGoodsInsteadOfATip) {
    auto overlay = makeOverlay();
    // The sheet below is given no icon of its own; the delegate is what links the two.
    delegate->setOverLayerView(overlay);
    standIn.on("/v2.1/plumora/cart/add", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    std::weak_ptr<GoodsSKUView_iPhone> weak;
    {
        // The block ends the test's own hold on the sheet, so the weak pointer shows when the
        // sheet has really gone.
        auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
        weak = sheet;
        sheet->setIsAddToShoppingCart(true);
        sheet->setIsShowAddAnimation(true);
        sheet->setGoodsInfo(Value::mutableDictionary(
            {{"goods_id", 5}, {"sku", Value::mutableArray({Value::mutableDictionary({{"sku_code", "A"}, {"sku_num", 2}})})}}));
        shell->view()->addSubview(sheet);
        sheet->show();
    }
    ASSERT_TRUE(waitUntil([&] { return driver.find<OverLayerAddEffectView>(ViewQuery().includingOffscreen()) != nullptr; }));
    EXPECT_EQ(tipText(), "") << "the flight instead of a tip";
    EXPECT_TRUE(ignoring());
    // Stops just short of the 0.6 s, to show that the sheet does not go early; the next 0.5 s
    // carry the clock well past it.
    driver.pump(0.59);
    EXPECT_TRUE(weak.lock()) << "goes 0.6 s later";
    driver.pump(0.5);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(ignoring());
}

}  // namespace
