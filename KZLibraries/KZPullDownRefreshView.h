#pragma once

#include <memory>

#include "KZLibraries/KZRefreshViewDelegate.h"
#include "KZLibraries/KZView.h"

class UIActivityIndicatorView;
class UIImageView;
class UILabel;

// The kit's default refresh header: a status line and the time of the last refresh, centred, with an
// arrow that turns when releasing would refresh and a grey activity wheel while the list reloads.
// Transparent; its parts keep their distance to its middle when it is laid out. Made with make(),
// which builds its parts.
class KZPullDownRefreshView : public KZView, public KZRefreshViewDelegate {
public:
    static CGFloat dragDistance() { return 50; }
    static CGFloat contentHeight() { return 50; }

    // Shows what canRefresh shows.
    void initWithFrame(CGRect frame) override;

    // Arrow shown, wheel stopped, "pull down" and the last refresh time, arrow turned back.
    void canRefresh() override;
    // "release", arrow turned half round.
    void willRefresh() override;
    // Arrow hidden, wheel turning, "refreshing".
    void inRefresh() override;
    void endRefresh() override { canRefresh(); }
    void cancelRefresh() override {}

    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UILabel>& lastRefreshLabel() const { return lastRefreshLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<UIImageView>& arrowView() const { return arrowView_; }

    void layoutSubviews() override;

private:
    void placeParts();

    std::shared_ptr<UILabel> statusLabel_;
    std::shared_ptr<UILabel> lastRefreshLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
    std::shared_ptr<UIImageView> arrowView_;
};
