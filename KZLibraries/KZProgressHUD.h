#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KZLibraries/KZMaskView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"

// The blocking wait box: a spinner over one or two lines of text in a black box, the screen dimmed
// behind it. One process-wide instance; subclasses replace the views through the getters and keep
// the show, dismiss and positioning. Main thread only.
class KZProgressHUD : public KZMaskView {
public:
    explicit KZProgressHUD(CGRect frame) : KZMaskView(frame) {}
    ~KZProgressHUD() override = default;

    // Made once, with the main screen's bounds and the black mask.
    static std::shared_ptr<KZProgressHUD> sharedHUD();
    // Sets the text on the shared HUD and shows it.
    static std::shared_ptr<KZProgressHUD> showWithTips(const std::string& tips);
    // The class operation `dismiss` (it would collide with the instance's).
    static void dismissSharedHUD();

    // Made on first use, released when a dismissal completes.
    virtual std::shared_ptr<UIView> contentView();
    virtual std::shared_ptr<UILabel> tipsLabel();
    virtual std::shared_ptr<UIActivityIndicatorView> activityIndicatorView();

    void show() override;
    void dismiss() override;
    void onPositionChanged(CGPoint point, double rotateAngle) override;

    const std::string& tips() const { return tips_; }
    void setTips(std::string tips) { tips_ = std::move(tips); }
    void setTipsLabel(std::shared_ptr<UILabel> label) { tipsLabel_ = std::move(label); }
    void setContentView(std::shared_ptr<UIView> view) { contentView_ = std::move(view); }
    void setActivityIndicatorView(std::shared_ptr<UIActivityIndicatorView> view) { activityIndicatorView_ = std::move(view); }

protected:
    // Each show moves this on, so that the completion of a dismissal that a new show overtook leaves
    // the new showing alone.
    uint64_t showing_ = 0;
    std::string tips_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> tipsLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityIndicatorView_;
};
