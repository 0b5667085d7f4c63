#pragma once

#include <memory>

#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "KZLibraries/KZView.h"

class UILabel;
class UIView;

// The footer under the goods table that invites a further pull to the picture details: a fixed text
// between two hairlines on a light grey band. The goods screen decides what the pull does, so the
// footer stays as it is while "loading" starts and stops. Registered as a show-more class by its name.
class PullUpToViewGraphicsView_iPhone : public KZView, public KZShowMoreViewDelegate {
public:
    static CGFloat dragDistance() { return 44; }

    void initWithFrame(CGRect frame) override;

    void startLoading() override {}
    void stopLoading() override {}

    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UIView>& leftLine() const { return leftLine_; }
    const std::shared_ptr<UIView>& rightLine() const { return rightLine_; }

private:
    std::shared_ptr<UILabel> statusLabel_;
    std::shared_ptr<UIView> leftLine_;
    std::shared_ptr<UIView> rightLine_;
};
