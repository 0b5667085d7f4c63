#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZHUDView.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

// The short-lived tip: a text, with an optional icon, in a black box that goes by itself after
// `duration` seconds. One process-wide instance; subclasses replace the views through the getters and
// keep the show, dismiss, timer and positioning. Main thread only.
class KZTipsHUD : public KZHUDView {
public:
    ~KZTipsHUD() override;

    // Made on first use, with the main screen's bounds, a duration of 2 s and touches passing through.
    static std::shared_ptr<KZTipsHUD> sharedHUD();
    // Between tests: the shared HUD goes; the next sharedHUD() makes one anew.
    static void resetForTesting();
    // Sets the text (no icon), 2 s and touches passing through on the shared HUD, and shows it unless
    // the text is blank; the shared HUD either way.
    static std::shared_ptr<KZTipsHUD> showWithTips(const std::string& tips);
    // The same with the icon of the type: 0 notice, 1 warning, 2 error, 3 success, any other none.
    static std::shared_ptr<KZTipsHUD> showWithTips(const std::string& tips, int tipsType);

    // Made on first use, released when a dismissal completes (the box itself comes from KZHUDView).
    // The label and the icon view live in the content view, which their getters make first when needed.
    std::shared_ptr<UILabel> tipsLabel() override;
    virtual std::shared_ptr<UIImageView> iconImageView();

    void show() override;
    void dismiss() override;
    void handleDismissTimer(NSTimer& timer);

    const std::shared_ptr<UIImage>& icon() const { return icon_; }
    void setIcon(std::shared_ptr<UIImage> icon) { icon_ = std::move(icon); }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    void setIconImageView(std::shared_ptr<UIImageView> view) { iconImageView_ = std::move(view); }

    // The running dismiss timer, if any.
    const std::shared_ptr<NSTimer>& dismissTimer() const { return dismissTimer_; }

protected:
    static void applyTips(const std::shared_ptr<KZTipsHUD>& hud, const std::string& tips, std::shared_ptr<UIImage> icon);
    void invalidateDismissTimer();
    void releaseContentViews() override;

    std::shared_ptr<UIImage> icon_;
    double duration_ = 0;
    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<NSTimer> dismissTimer_;
};
