#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/BrandGoodsScreen.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/GoodsListScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/core/PipelineFixture.h"
#include "tests/support/ui/UIDriver.h"

// Screens the brand and favourites screens open by name, recording what they were given.
class RecordingBrandGoodsDetail : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    // The parameter hides the field of the same name, hence this->.
    void setGoodsId(int64_t goodsId) override { this->goodsId = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    // Stays -1 until the opener passes an id, so a forgotten call shows up in a test.
    int64_t goodsId = -1;
};

// SetUp does not register this one; a test that wants it must do so under the name the app looks
// up.
class RecordingBrandPage : public BaseViewController_iPhone, public BrandGoodsScreen {
public:
    void setBrandId(int64_t id) override { brandId = id; }
    void setStoreId(int64_t id) override { storeId = id; }
    int64_t brandId = -1;
    int64_t storeId = -1;
};

class RecordingKeywordList : public BaseViewController_iPhone, public GoodsListScreen {
public:
    void setKeyword(const std::string& value) override { keyword = value; }
    void setStoreCode(const std::string&) override {}
    void setGoodsSourceType(int64_t type) override { sourceType = type; }
    std::string keyword;
    int64_t sourceType = -1;
};

// The service stand-in, a window with a navigation stack whose root is a plain screen, the mall mode
// on Wi-Fi, and the recording screens in place of goods detail and the keyword list.
class BrandScreensFixture : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setWindow(driver.window());
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        // Takes the real screen's name, so code that creates it by name gets the recorder instead.
        Class::registerClass<RecordingBrandGoodsDetail>("GoodsDetailViewController_iPhone");
        Class::registerClass<RecordingKeywordList>("GoodsListViewController_iPhone");
    }
    void TearDown() override {
        // The HUDs are reset while the base fixture is still in place, so nothing they show
        // carries over to the next test.
        TipsHUD_iPhone::resetForTesting();
        ProgressHUD_iPhone::resetForTesting();
        PipelineFixture::TearDown();
    }
    // Pushes the screen on a new stack over a plain root and lets every request end.
    void push(const std::shared_ptr<UIViewController>& screen) {
        root = make<BaseViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        // Shown before the push, so the screen appears in a live window.
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        settle();
    }
    // An empty queue does not mean that the answers have been handled, so the main loop runs until
    // idle next, and then the clock moves on by pump seconds for whatever waits on time.
    void settle(double pump = 1.6) {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(pump);
    }
    template <class T>
    std::shared_ptr<T> top() const {
        // Null when the top screen is of another type, which tests use to check that nothing was
        // opened.
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }
    static bool shows(const std::shared_ptr<UIButton>& button, const std::string& name) {
        const auto image = button->imageForState(UIControlStateNormal);
        const auto named = UIImage::imageNamed(name);
        // Compares pixels, as the image is not asked for its name. A missing image on either side
        // gives false before anything is read from it.
        return image && named && image->bgraPixels() == named->bgraPixels();
    }
    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }
    static bool touchesFree() { return !UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    // Declared first and so destroyed last, after the references to the controllers below have
    // been released.
    UIDriver driver;
    std::shared_ptr<BaseViewController_iPhone> root;
    std::shared_ptr<UINavigationController> navigation;
};
