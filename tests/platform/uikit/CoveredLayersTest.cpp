#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Counts its drawing, which it does in blue.
class DrawingView : public UIView {
public:
    void drawRect(CGContext& context, CGRect rect) override {
        ++draws;
        context.setFillColor(UIColor::blueColor());
        context.fillRect(rect);
    }
    int draws = 0;
};

// A shown window (white) holding, from the back: a drawing view, then a green view the window's size
// that each case places, wraps or styles.
struct Scene {
    Scene() {
        window->setBackgroundColor(UIColor::whiteColor());
        window->setHidden(false);
        window->addSubview(under);
        cover->setBackgroundColor(UIColor::greenColor());
        window->addSubview(cover);
    }
    // Puts the cover in a view of the given frame, in its place.
    std::shared_ptr<UIView> wrapCover(CGRect frame) {
        auto holder = make<UIView>(&UIView::initWithFrame, frame);
        window->addSubview(holder);
        holder->addSubview(cover);
        return holder;
    }
    // Whether the step changes what the window shows, for whatever draws it.
    bool shows(const std::function<void()>& step) const {
        const uint64_t before = CALayer::changeCount();
        step();
        return window->layer()->changedSince(before);
    }
    // The colour the window shows at a point, as 0xRRGGBB.
    uint32_t colourAt(CGPoint point) const {
        const auto image = window->renderedImage();
        const NSData pixels = image->bgraPixels();
        const auto x = static_cast<size_t>(point.x * image->scale()), y = static_cast<size_t>(point.y * image->scale());
        const uint8_t* p = pixels.data() + (y * image->pixelWidth() + x) * 4;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }

    std::shared_ptr<UIWindow> window = make<UIWindow>();
    std::shared_ptr<DrawingView> under = make<DrawingView>(&DrawingView::initWithFrame, CGRectMake(20, 100, 100, 100));
    std::shared_ptr<UIView> cover = make<UIView>(&UIView::initWithFrame, window->bounds());
};

constexpr CGPoint kUnderMiddle{70, 150};
constexpr uint32_t kGreen = 0x00FF00, kBlue = 0x0000FF;

using CoveredLayersTest = UIKitTest;

// What lies under a view painting all of the window opaque shows no change and is not drawn; a view
// that lets any of it through, or lies under it, hides nothing.
TEST_F(CoveredLayersTest, OnlyAViewPaintingTheWholeWindowOpaqueHidesWhatLiesUnderIt) {
    const double eighthTurn = std::acos(-1.0) / 4;
    const struct {
        const char* cover;
        std::function<void(Scene&)> make;
        bool hides;
    } cases[] = {
        {"an opaque view the window's size", [](Scene&) {}, true},
        {"the same in a clear view the window's size", [](Scene& s) { s.wrapCover(s.window->bounds()); }, true},
        {"one reaching past every edge", [](Scene& s) { s.cover->setFrame(CGRectMake(-10, -10, 340, 588)); }, true},
        {"a scroll view on its third page",
         [](Scene& s) {
             auto pages = make<UIScrollView>(&UIScrollView::initWithFrame, s.window->bounds());
             pages->setBackgroundColor(UIColor::greenColor());
             pages->setContentSize(CGSizeMake(960, 568));
             pages->setContentOffset(CGPointMake(640, 0));
             s.cover->removeFromSuperview();
             s.window->addSubview(pages);
         },
         true},
        {"a square turned an eighth, still over every corner",
         [eighthTurn](Scene& s) {
             s.cover->setFrame(CGRectMake(160 - 350, 284 - 350, 700, 700));
             s.cover->setTransform(CGAffineTransformMakeRotation(eighthTurn));
         },
         true},
        {"a translucent colour", [](Scene& s) { s.cover->setBackgroundColor(UIColor::greenColor()->colorWithAlphaComponent(0.5)); }, false},
        {"no colour", [](Scene& s) { s.cover->setBackgroundColor(nullptr); }, false},
        {"alpha 0.99", [](Scene& s) { s.cover->setAlpha(0.99); }, false},
        {"hidden", [](Scene& s) { s.cover->setHidden(true); }, false},
        {"a point short of the bottom", [](Scene& s) { s.cover->setFrame(CGRectMake(0, 0, 320, 567)); }, false},
        {"rounded corners", [](Scene& s) { s.cover->layer()->setCornerRadius(4); }, false},
        {"turned a little", [](Scene& s) { s.cover->setTransform(CGAffineTransformMakeRotation(0.1)); }, false},
        {"scaled down", [](Scene& s) { s.cover->setTransform(CGAffineTransformMakeScale(0.9, 0.9)); }, false},
        {"in a half transparent view", [](Scene& s) { s.wrapCover(s.window->bounds())->setAlpha(0.5); }, false},
        {"in a view clipping it to the top half",
         [](Scene& s) { s.wrapCover(CGRectMake(0, 0, 320, 284))->setClipsToBounds(true); }, false},
        {"under the view", [](Scene& s) { s.window->insertSubview(s.cover, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cover);
        Scene scene;
        c.make(scene);
        EXPECT_EQ(scene.shows([&] { scene.under->setBackgroundColor(UIColor::redColor()); }), !c.hides);
        EXPECT_EQ(scene.shows([&] { scene.under->setNeedsDisplay(); }), !c.hides);
        scene.window->renderedImage();
        EXPECT_EQ(scene.under->draws, c.hides ? 0 : 1);
    }
}

// The cover itself, what it holds and what lies over it all show their changes, as does the view
// holding the cover, whose geometry decides what the cover hides.
TEST_F(CoveredLayersTest, WhatIsDrawnOverTheCoverAndWhatHoldsItStillShowChanges) {
    Scene scene;
    const auto holder = scene.wrapCover(scene.window->bounds());
    auto onCover = make<DrawingView>(&DrawingView::initWithFrame, CGRectMake(0, 0, 50, 50));
    scene.cover->addSubview(onCover);
    auto over = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 400, 50, 50));
    scene.window->addSubview(over);

    EXPECT_FALSE(scene.shows([&] { scene.under->setNeedsDisplay(); }));
    EXPECT_TRUE(scene.shows([&] { onCover->setNeedsDisplay(); }));
    EXPECT_TRUE(scene.shows([&] { over->setBackgroundColor(UIColor::redColor()); }));
    EXPECT_TRUE(scene.shows([&] { scene.cover->setBackgroundColor(UIColor::blueColor()); }));
    EXPECT_TRUE(scene.shows([&] { holder->setBackgroundColor(UIColor::redColor()); }));
    scene.window->renderedImage();
    EXPECT_EQ(onCover->draws, 1);
    EXPECT_EQ(scene.under->draws, 0);
}

// However the cover goes, the next frame shows what lies under it as it is now, changes made while it
// was covered included.
TEST_F(CoveredLayersTest, WhenTheCoverGoesWhatChangedUnderItShows) {
    const struct {
        const char* uncovering;
        std::function<void(Scene&)> step;
        bool blended;   // the cover still lies over it, translucent
    } cases[] = {
        {"removed", [](Scene& s) { s.cover->removeFromSuperview(); }, false},
        {"hidden", [](Scene& s) { s.cover->setHidden(true); }, false},
        {"made translucent", [](Scene& s) { s.cover->setAlpha(0.5); }, true},
        {"its colour made translucent",
         [](Scene& s) { s.cover->setBackgroundColor(UIColor::greenColor()->colorWithAlphaComponent(0.5)); }, true},
        {"moved down past the view", [](Scene& s) { s.cover->setFrame(CGRectMake(0, 300, 320, 568)); }, false},
        {"its holder faded", [](Scene& s) { s.cover->superview()->setAlpha(0.5); }, true},
        {"its holder clipping it to the bottom half",
         [](Scene& s) {
             s.cover->superview()->setFrame(CGRectMake(0, 284, 320, 284));
             s.cover->setFrame(CGRectMake(0, -284, 320, 568));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uncovering);
        Scene scene;
        scene.wrapCover(scene.window->bounds())->setClipsToBounds(true);
        scene.under->setBackgroundColor(UIColor::redColor());
        ASSERT_EQ(scene.colourAt(kUnderMiddle), kGreen);
        const uint64_t drawn = CALayer::changeCount();

        // Changed while covered: nothing to draw.
        scene.under->setNeedsDisplay();
        scene.under->setFrame(CGRectMake(20, 120, 100, 100));
        ASSERT_FALSE(scene.window->layer()->changedSince(drawn));

        c.step(scene);
        EXPECT_TRUE(scene.window->layer()->changedSince(drawn));
        const uint32_t shown = scene.colourAt(CGPointMake(70, 210));   // in the view's new place only
        if (c.blended) {
            EXPECT_GT(shown & 0xFF, 0x60u) << std::hex << shown;
            EXPECT_LT((shown >> 8) & 0xFF, 0xA0u) << std::hex << shown;
        } else {
            EXPECT_EQ(shown, kBlue) << std::hex << shown;
        }
        EXPECT_EQ(scene.under->draws, 1);
    }
}

}  // namespace
