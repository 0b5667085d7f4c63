#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

// The request pipeline's fixture with the UI driver: the delegate's window is the driver's, and the
// asset server is the stand-in too.
class CouponViewFixture : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setWindow(driver.window());
        Settings::shared().set("asset_base_url", Value(standIn.baseURL()));
    }

    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }

    UIDriver driver;
};

inline bool isColourNear(const Pixel& p, unsigned rgb, int tolerance = 16) {
    return std::abs(p.red - int((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(p.green - int((rgb >> 8) & 0xFF)) <= tolerance && std::abs(p.blue - int(rgb & 0xFF)) <= tolerance;
}
// The style guide's red (0.996, 0.173, 0.133), as drawn.
inline bool isRedPixel(const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; }
