#include <memory>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace {

using LayerChangeCountTest = UIKitTest;

// Whether the step moved the count of changes.
template <class Step>
bool changes(Step&& step) {
    const uint64_t before = CALayer::changeCount();
    step();
    return CALayer::changeCount() != before;
}

TEST_F(LayerChangeCountTest, MovesWithWhatIsDrawnAndNotWithSettingTheSameAgain) {
    auto window = make<UIWindow>();
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    auto shape = std::make_shared<CAShapeLayer>();
    const auto red = UIColor::redColor();

    EXPECT_TRUE(changes([&] { window->addSubview(label); }));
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
    EXPECT_FALSE(changes([&] { shape->removeFromSuperlayer(); }));
    EXPECT_TRUE(changes([&] { label->removeFromSuperview(); }));
}

}  // namespace
