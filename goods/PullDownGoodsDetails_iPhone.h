#pragma once

#include <memory>

#include "KZLibraries/KZRefreshViewDelegate.h"
#include "KZLibraries/KZView.h"

class UILabel;

// The header above the picture details (and the product parameters) that leads back to the goods
// table: a line of text near its bottom edge that says whether letting go now goes back. It is far
// taller than the pull it needs, so that pulling never shows the space above it. Registered as a
// refresh class by its name.
class PullDownGoodsDetails_iPhone : public KZView, public KZRefreshViewDelegate {
public:
    static CGFloat dragDistance() { return 70; }
    static CGFloat contentHeight() { return 405; }

    // Keeps the frame's position and width; the height is always contentHeight().
    void initWithFrame(CGRect frame) override;

    void canRefresh() override { showPullText(); }
    void willRefresh() override;
    void inRefresh() override {}
    void endRefresh() override { showPullText(); }
    void cancelRefresh() override { showPullText(); }

    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }

private:
    void showPullText();

    std::shared_ptr<UILabel> statusLabel_;
};
