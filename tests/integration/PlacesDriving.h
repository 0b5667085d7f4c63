#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/AlertView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"
#include "tests/core/SavedScreen.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/integration/WholeAppFixture.h"

// What the roads through the card, the stores and quick delivery share: the texts as the user reads
// them, the top screen of the selected tab, alerts pressed by title, the tip, and the QR code a view
// shows read back off the rendered screen.
class PlacesDriving : public WholeAppFixture {
protected:
    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }

    std::shared_ptr<UIViewController> topScreen() const { return stack ? stack->topViewController() : nullptr; }
    template <class Screen>
    std::shared_ptr<Screen> topAs() const {
        return std::dynamic_pointer_cast<Screen>(topScreen());
    }

    // Taps the shown alert's button of that title, then lets the alert go.
    bool pressAlert(const std::string& title) {
        driver.pump(0.5);   // the alert's entrance holds touches
        const auto alert = driver.find<AlertView_iPhone>();
        if (!alert || !driver.tap(ViewQuery::text(title).within(std::static_pointer_cast<UIView>(alert)))) return false;
        driver.pump(0.5);
        return true;
    }

    // A tap into a text field, then typing as the keyboard does.
    bool typeInto(const std::shared_ptr<UIView>& field, const std::string& text) {
        return driver.tap(field) && driver.type(text);
    }

    // The code a view shows, read by a scanner off the screen as rendered (@2x).
    std::optional<std::string> readQRCodeOf(const std::shared_ptr<UIView>& view, const std::string& shot) {
        const auto picture = UIImage::imageWithContentsOfFile(driver.savePNG(shot));
        if (!picture) return std::nullopt;
        const CGRect frame = SavedScreen::frameOf(view);
        return readQRCode(picture, CGRectMake(frame.origin.x * 2, frame.origin.y * 2, frame.size.width * 2, frame.size.height * 2));
    }

    // The road's end: no loading view left, and the app takes touches.
    void expectCalm() {
        settle();
        EXPECT_FALSE(touchesBlocked()) << "the app still holds touches";
        EXPECT_FALSE(loadingOnScreen()) << "a loading view is left";
    }

    std::shared_ptr<UINavigationController> stack;
};
