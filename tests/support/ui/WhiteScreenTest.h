#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "tests/support/ui/UIDriver.h"

// A white full-screen root view of class Root in the driver's window, on the manual clock.
template <class Root = UIView>
class WhiteScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        root->setBackgroundColor(UIColor::whiteColor());
        driver.showView(root);
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<Root> root = make<Root>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
};
