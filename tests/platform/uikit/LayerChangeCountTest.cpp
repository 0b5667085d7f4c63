/*
 * Checks the change counter that CALayer keeps and the question changedSince() answers from it for
 * one layer tree. The first test compares the counter before and after single steps, mostly
 * pairing a change with a repeat of the same call, which must leave it alone. The second builds
 * one window with shown, hidden, transparent and detached views, notes the counter before each
 * step and asks the window's layer whether its tree changed since. Both tests carry state from
 * step to step, so the order of the steps is part of what they expect.
 */
#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

using LayerChangeCountTest = UIKitTest;

// Whether the step moved the count of changes.
template <class Step>
bool changes(Step&& step) {
    // Only a difference is looked for, so a step may move the counter by one or by several.
    const uint64_t before = CALayer::changeCount();
    step();
    return CALayer::changeCount() != before;
}

TEST_F(LayerChangeCountTest, MovesWithWhatIsDrawnAndNotWithSettingTheSameAgain) {
    auto window = make<UIWindow>();
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    auto shape = std::make_shared<CAShapeLayer>();
    // Held once so that both background calls below pass the very same colour object.
    const auto red = UIColor::redColor();

    EXPECT_TRUE(changes([&] { window->addSubview(label); }));
    // The y origin goes from 0 to 10, a real move; the next line sets that same rectangle again.
    EXPECT_TRUE(changes([&] { label->setFrame(CGRectMake(0, 10, 100, 20)); }));
    EXPECT_FALSE(changes([&] { label->setFrame(CGRectMake(0, 10, 100, 20)); }));
    EXPECT_TRUE(changes([&] { label->setText("Coat"); }));   // marks it for display
    EXPECT_TRUE(changes([&] { label->setBackgroundColor(red); }));
    EXPECT_FALSE(changes([&] { label->setBackgroundColor(red); }));
    EXPECT_TRUE(changes([&] { label->setHidden(true); }));
    EXPECT_FALSE(changes([&] { label->setHidden(true); }));
    EXPECT_TRUE(changes([&] { label->layer()->setCornerRadius(4); }));
    EXPECT_TRUE(changes([&] { label->layer()->addSublayer(shape); }));
    EXPECT_TRUE(changes([&] { shape->setStrokeEnd(0.5); }));
    EXPECT_FALSE(changes([&] { shape->setStrokeEnd(0.5); }));
    EXPECT_TRUE(changes([&] { shape->removeFromSuperlayer(); }));
    // The shape has no superlayer left by now, so a second removal has nothing to change.
    EXPECT_FALSE(changes([&] { shape->removeFromSuperlayer(); }));
    EXPECT_TRUE(changes([&] { label->removeFromSuperview(); }));
}

// A tree changes with what it draws: its layers and their sublayers coming and going, but not a
// layer out of it, nor one under a hidden or transparent layer.
TEST_F(LayerChangeCountTest, ATreeChangesOnlyWithWhatItDraws) {
    auto window = make<UIWindow>();
    auto shown = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    auto hidden = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto underHidden = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    auto faded = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto underFaded = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    // Stays out of the window until the table's "a view added" row puts it under the shown view.
    auto away = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    window->setHidden(false);
    window->addSubview(shown);
    shown->addSubview(label);
    window->addSubview(hidden);
    hidden->addSubview(underHidden);
    hidden->setHidden(true);
    window->addSubview(faded);
    faded->addSubview(underFaded);
    faded->setAlpha(0);
    auto shape = std::make_shared<CAShapeLayer>();
    label->layer()->addSublayer(shape);

    // The count is taken afresh for each step, so changes made by the setup or by an earlier row
    // cannot make a later row come out true.
    const auto treeChanges = [&](const std::function<void()>& step) {
        const uint64_t before = CALayer::changeCount();
        step();
        return window->layer()->changedSince(before);
    };
    // Rows run from top to bottom on the same views, and moving one changes what others should
    // expect. The label under the hidden view counts for nothing until "a view shown" unhides its
    // parent, then its next text counts. The detached label goes the same way: ignored, added,
    // removed, ignored again.
    const struct {
        const char* step;
        std::function<void()> run;
        bool drawn;
    } cases[] = {
        {"a shown label's text", [&] { label->setText("Coat"); }, true},
        {"a shown view's frame", [&] { shown->setFrame(CGRectMake(0, 10, 100, 100)); }, true},
        {"a shown view laid out again", [&] { shown->setNeedsLayout(); }, true},
        {"a label under a hidden view", [&] { underHidden->setText("Hat"); }, false},
        {"a hidden view's own colour", [&] { hidden->setBackgroundColor(UIColor::redColor()); }, false},
        {"a label under a transparent view", [&] { underFaded->setText("Hat"); }, false},
        {"a label out of the window", [&] { away->setText("Scarf"); }, false},
        {"a view shown", [&] { hidden->setHidden(false); }, true},
        {"the label under it now", [&] { underHidden->setText("Cap"); }, true},
        {"a view added", [&] { shown->addSubview(away); }, true},
        {"a view removed", [&] { away->removeFromSuperview(); }, true},
        {"the view removed changed", [&] { away->setText("Glove"); }, false},
        {"a transparent view's own colour", [&] { faded->setBackgroundColor(UIColor::redColor()); }, false},
        {"a transparent view shown again", [&] { faded->setAlpha(1); }, true},
        {"a standalone sublayer's stroke", [&] { shape->setStrokeEnd(0.5); }, true},
    };
    for (const auto& c : cases) EXPECT_EQ(treeChanges(c.run), c.drawn) << c.step;
}

}  // namespace
