#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZHUDView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"

// The blocking wait box: a spinner over one or two lines of text in a black box, the screen dimmed
// behind it. One process-wide instance; subclasses replace the views through the getters and keep
// the show, dismiss and positioning. Main thread only.
class KZProgressHUD : public KZHUDView {
public:
    ~KZProgressHUD() override = default;

    // Made on first use, with the main screen's bounds and the black mask.
    static std::shared_ptr<KZProgressHUD> sharedHUD();
    // Between tests: the shared HUD goes; the next sharedHUD() makes one anew.
    static void resetForTesting();
    // Sets the text on the shared HUD and shows it.
    static std::shared_ptr<KZProgressHUD> showWithTips(const std::string& tips);
    // The class operation `dismiss` (it would collide with the instance's).
    static void dismissSharedHUD();

    // Made on first use, released when a dismissal completes (the box itself comes from KZHUDView).
    std::shared_ptr<UILabel> tipsLabel() override;
    virtual std::shared_ptr<UIActivityIndicatorView> activityIndicatorView();

    void show() override;
    void dismiss() override;

    void setActivityIndicatorView(std::shared_ptr<UIActivityIndicatorView> view) { activityIndicatorView_ = std::move(view); }

protected:
    void releaseContentViews() override;

    std::shared_ptr<UIActivityIndicatorView> activityIndicatorView_;
};
