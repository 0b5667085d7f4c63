#pragma once

#include <memory>

#include "KZLibraries/KZRefreshViewDelegate.h"
#include "KZLibraries/KZView.h"

class UIActivityIndicatorView;
class UIImageView;
class UILabel;

// The kit's default refresh header: a status line and the time of the last refresh, centred, with an
// arrow that turns when releasing would refresh and a grey activity wheel while the list reloads.
// Transparent; its parts keep their distance to its middle when it is resized. Made with
// std::make_shared; its parts are made the first time they are needed.
class KZPullDownRefreshView : public KZView, public KZRefreshViewDelegate {
public:
    static CGFloat dragDistance() { return 50; }
    static CGFloat contentHeight() { return 50; }

    KZPullDownRefreshView() : KZPullDownRefreshView(CGRectZero) {}
    explicit KZPullDownRefreshView(CGRect frame);

    // Arrow shown, wheel stopped, "pull down" and the last refresh time, arrow turned back.
    void canRefresh() override;
    // "release", arrow turned half round.
    void willRefresh() override;
    // Arrow hidden, wheel turning, "refreshing".
    void inRefresh() override;
    void endRefresh() override { canRefresh(); }
    void cancelRefresh() override {}

    const std::shared_ptr<UILabel>& statusLabel();
    const std::shared_ptr<UILabel>& lastRefreshLabel();
    const std::shared_ptr<UIActivityIndicatorView>& activityView();
    const std::shared_ptr<UIImageView>& arrowView();

    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;

private:
    void makeParts();
    void placeParts();

    std::shared_ptr<UILabel> statusLabel_;
    std::shared_ptr<UILabel> lastRefreshLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
    std::shared_ptr<UIImageView> arrowView_;
};
