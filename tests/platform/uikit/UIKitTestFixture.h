#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

// A manual clock for every test, and the run loop and application at hand (the test environment
// gives each test them as new, with the default screen and device).
class UIKitTest : public ::testing::Test {
protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIApplication& app = *UIApplication::sharedApplication();
};
