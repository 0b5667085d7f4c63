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

// A manual clock, an empty run loop and a default application, screen and device for every test.
class UIKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.reset();
        clock = ManualClock::installNew();
        app.reset();
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->reset();
        UINavigationBar::resetAppearance();
        UIImagePickerController::reset();
        UIViewController::setViewControllerBasedStatusBarAppearance(false);
        UIKeyboard::sharedKeyboard()->reset();
    }
    void TearDown() override {
        loop.reset();
        app.reset();
        Clock::install(nullptr);
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock;
    UIApplication& app = *UIApplication::sharedApplication();
};
