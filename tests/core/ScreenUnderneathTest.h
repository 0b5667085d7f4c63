#pragma once

#include <memory>

#include "platform/uikit/UIButton.h"
#include "tests/support/ui/WhiteScreenTest.h"

// A white screen covered by one button that counts its taps: what overlays are shown over, to see
// whether touches reach the screen underneath.
class ScreenUnderneathTest : public WhiteScreenTest<> {
protected:
    void SetUp() override {
        WhiteScreenTest::SetUp();
        underneath->setFrame(root->bounds());
        underneath->addTarget(std::weak_ptr<void>(), [this](UIControl&) { ++tapsUnderneath; }, UIControlEventTouchUpInside);
        root->addSubview(underneath);
    }

    // A tap at the given place, the middle of the screen by default: did it reach the screen?
    bool tapReachesTheScreen(CGPoint point = CGPointMake(160, 256)) {
        const int before = tapsUnderneath;
        driver.tapAt(point);
        return tapsUnderneath > before;
    }

    std::shared_ptr<UIButton> underneath = UIButton::buttonWithType(UIButtonType::Custom);
    int tapsUnderneath = 0;
};
