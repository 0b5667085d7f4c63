#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/UITabbarController_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/QRDetectViewController_iPhoneDelegate.h"
#include "common/ScanningScreen.h"
#include "common/StoreHomeScreen.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/UIDriver.h"

// The application delegate of screen tests: its window is the UI driver's, and it answers the sign-in
// question as the test says, recording how it was asked.
class ScreenAppDelegate : public AppDelegate {
public:
    bool checkIsLoginAndShowLogin(bool showLogin) override {
        loginQuestions.push_back(showLogin);
        return signedIn;
    }
    void placeAt(CLLocationCoordinate2D coordinate) { setCurrentCoordinate(coordinate); }

    bool signedIn = false;
    std::vector<bool> loginQuestions;
};

// Stand-ins for the feature screens the base screen reaches by name, registered under the real names.
class RecordingCart : public BaseViewController_iPhone {};
class RecordingHome : public BaseViewController_iPhone {};
class RecordingStoreHome : public BaseViewController_iPhone, public StoreHomeScreen {
public:
    std::string storeCode() const override { return "S-1024"; }
};

// The scanning screen as the base screen sees it: plain properties, and how often it was resumed.
class RecordingScanner : public UIViewController, public ScanningScreen {
public:
    void init() override {
        UIViewController::init();
        goodsSourceType_ = AppDelegate::sharedAppDelegate() ? AppDelegate::sharedAppDelegate()->goodsSourceType() : 0;
    }
    std::shared_ptr<QRDetectViewController_iPhoneDelegate> detectDelegate() const override { return delegate_.lock(); }
    void setDetectDelegate(const std::weak_ptr<QRDetectViewController_iPhoneDelegate>& delegate) override {
        delegate_ = delegate;
    }
    int64_t goodsSourceType() const override { return goodsSourceType_; }
    void setGoodsSourceType(int64_t type) override { goodsSourceType_ = type; }
    std::string storeCode() const override { return storeCode_; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    int64_t scanType() const override { return 0; }
    std::shared_ptr<UIImage> previousControllerImage() const override { return previousControllerImage_; }
    bool isDetecting() const override { return detecting_; }
    void setIsDetecting(bool detecting) override {
        detecting_ = detecting;
        if (!detecting) ++resumptions;
    }

    // What the scanner does when it reads a code: it stops reading and tells its delegate.
    void read(const std::string& text) {
        detecting_ = true;
        if (const auto delegate = detectDelegate()) delegate->didDetectText(*this, text);
    }

    std::weak_ptr<QRDetectViewController_iPhoneDelegate> delegate_;
    int64_t goodsSourceType_ = 0;
    std::string storeCode_;
    std::shared_ptr<UIImage> previousControllerImage_;
    bool detecting_ = false;
    int resumptions = 0;
};

// A manual clock, the UI driver, the screen tests' application delegate installed with the driver's
// window, and the stand-ins above under their real names.
class BaseScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        Class::registerClass<RecordingCart>("ShoppingCartViewController_iPhone");
        Class::registerClass<RecordingHome>("HomeViewController_iPhone");
        Class::registerClass<RecordingStoreHome>("TavioViewController_iPhone");
        Class::registerClass<RecordingScanner>("QRDetectViewController_iPhone");
    }

    // The app's tab bar shell with one navigation stack per root, shown in the driver's window. Like a
    // configured shell it knows the position of its home, coupon, cart and account tabs, here told by
    // their root screens.
    std::shared_ptr<UITabbarController_iPhone> showShell(const std::vector<std::shared_ptr<UIViewController>>& roots) {
        auto shell = make<UITabbarController_iPhone>();
        std::vector<std::shared_ptr<UIViewController>> tabs;
        for (const auto& root : roots) tabs.push_back(make<UINavigationController>(&UINavigationController::initWithRootViewController, root));
        shell->setViewControllers(tabs);
        const std::pair<const char*, void (UITabbarController_iPhone::*)(NSInteger)> types[] = {
            {"HomeViewController_iPhone", &UITabbarController_iPhone::setTabbarIndexHome},
            {"CouponListViewController_iPhone", &UITabbarController_iPhone::setTabbarIndexCoupon},
            {"ShoppingCartViewController_iPhone", &UITabbarController_iPhone::setTabbarIndexShoppingCart},
            {"AccountViewController_iPhone", &UITabbarController_iPhone::setTabbarIndexMy},
        };
        shell->setTabbarIndexEvent(UITabbarController_iPhone::kNoTab);
        for (const auto& [className, setIndex] : types) {
            NSInteger index = UITabbarController_iPhone::kNoTab;
            for (size_t i = 0; i < roots.size(); ++i) {
                if (roots[i]->isKindOfClass(className)) index = static_cast<NSInteger>(i);
            }
            ((*shell).*setIndex)(index);
        }
        driver.showController(shell);
        return shell;
    }
    static std::shared_ptr<UINavigationController> stackOf(const std::shared_ptr<UITabBarController>& shell, size_t tab) {
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[tab]);
    }
    void push(const std::shared_ptr<UINavigationController>& stack, const std::shared_ptr<UIViewController>& screen) {
        stack->pushViewController(screen, false);
        driver.runUntilIdle();
    }

    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<ScreenAppDelegate> delegate = make<ScreenAppDelegate>();
};
