#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KZLibraries/KZMaskViewProtocol.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIView.h"

// The base of every full-screen overlay: it lays a control over the front-most normal window, sits in
// it, decides whether touches reach the screen underneath, and keeps its content centred in the part
// of the screen the keyboard leaves free, turned with the interface orientation. Made with make();
// main thread only.
class KZMaskView : public UIView, public KZMaskViewProtocol {
public:
    // What lies behind the content (maskType).
    static constexpr int kMaskTypeNone = 1;    // clear, touches pass through
    static constexpr int kMaskTypeClear = 2;   // clear, touches swallowed
    static constexpr int kMaskTypeBlack = 3;   // black at 0.5, touches swallowed

    ~KZMaskView() override;
    // Hidden (alpha 0), takes no touches itself, and listens to the keyboard and the orientation from
    // any sender.
    void initWithFrame(CGRect frame) override;

    // Made on first use; released on every dismissal so that each show gets a fresh one.
    const std::shared_ptr<UIControl>& overlayView();
    void setOverlayView(std::shared_ptr<UIControl> overlayView) { overlayView_ = std::move(overlayView); }

    // The height of the keyboard that is up now, found in the keyboard's own window; 0 without one.
    double visibleKeyboardHeight() const;
    // A keyboard or orientation notification, or nullptr: works out the content's centre and angle and
    // hands them to onPositionChanged (inside an animation of the keyboard's duration when there is a
    // notification).
    void positionNotification(const NSNotification* notification);

    void show() override;
    bool isVisible() const override { return alpha() == 1; }
    void dismiss() override;
    void onPositionChanged(CGPoint /*point*/, double /*rotateAngle*/) override {}

    int maskType() const { return maskType_; }
    void setMaskType(int maskType) { maskType_ = maskType; }

private:
    std::shared_ptr<UIControl> overlayView_;
    int maskType_ = kMaskTypeNone;
    std::vector<uint64_t> observations_;
};
