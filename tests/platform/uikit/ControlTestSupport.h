#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

// What the tests of controls and text input share: pictures of one colour, fingers that go through
// real hit-testing and the application's event delivery, and pixels of a rendered view.
namespace control_test {

inline std::shared_ptr<UIImage> solidImage(CGSize size, const std::shared_ptr<UIColor>& color, CGFloat scale = 1) {
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    UIGraphicsGetCurrentContext()->setFillColor(color);
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// One finger on a window: down where it lands by hit-testing, then moved and lifted.
class TouchFinger {
public:
    TouchFinger(const std::shared_ptr<UIWindow>& window, CGPoint point) : touch_(std::make_shared<UITouch>()) {
        touch_->setWindow(window);
        touch_->setLocationInWindow(point);
        touch_->setView(window->hitTest(point, nullptr));
        touch_->setPhase(UITouchPhase::Began);
        send();
    }
    void moveTo(CGPoint point) {
        touch_->setLocationInWindow(point);
        touch_->setPhase(UITouchPhase::Moved);
        send();
    }
    void lift() {
        touch_->setPhase(UITouchPhase::Ended);
        send();
    }
    void cancel() {
        touch_->setPhase(UITouchPhase::Cancelled);
        send();
    }
    std::shared_ptr<UIView> view() const { return touch_->view(); }

private:
    void send() {
        UIEvent event({touch_});
        UIApplication::sharedApplication()->sendEvent(event);
    }
    std::shared_ptr<UITouch> touch_;
};

inline void tap(const std::shared_ptr<UIWindow>& window, CGPoint point) { TouchFinger(window, point).lift(); }

// A window shown on the main screen, white.
inline std::shared_ptr<UIWindow> shownWindow() {
    auto window = make<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    return window;
}

struct RGBA {
    int r, g, b, a;
};

// A view rendered at scale 2, read at points.
class Picture {
public:
    explicit Picture(UIView& view) : image_(view.renderedImage()), pixels_(image_->bgraPixels()) {}
    RGBA at(double x, double y) const {
        const size_t px = static_cast<size_t>(x * image_->scale()), py = static_cast<size_t>(y * image_->scale());
        const uint8_t* p = pixels_.data() + (py * image_->pixelWidth() + px) * 4;
        const int a = p[3];
        auto un = [a](int c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
        return {un(p[2]), un(p[1]), un(p[0]), a};
    }
    // Rows (in points, at pixel steps) holding a pixel darker than mid grey.
    std::vector<double> inkRows() const {
        std::vector<double> rows;
        for (size_t y = 0; y < image_->pixelHeight(); ++y) {
            for (size_t x = 0; x < image_->pixelWidth(); ++x) {
                const auto c = at(static_cast<double>(x) / image_->scale(), static_cast<double>(y) / image_->scale());
                if (c.a > 128 && c.r + c.g + c.b < 3 * 128) {
                    rows.push_back(static_cast<double>(y) / image_->scale());
                    break;
                }
            }
        }
        return rows;
    }
    const NSData& pixels() const { return pixels_; }

private:
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};

inline void expectColor(RGBA actual, RGBA expected, int tolerance = 3) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

inline constexpr RGBA kWhite{255, 255, 255, 255};
inline constexpr RGBA kRed{255, 0, 0, 255};
inline constexpr RGBA kBlue{0, 0, 255, 255};

}  // namespace control_test
