#pragma once

#include <memory>

#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "KZLibraries/KZView.h"

class UIActivityIndicatorView;
class UILabel;

// The kit's default show-more footer: a "load more" line across it, replaced by a grey activity wheel
// at its middle while the next page loads. Made with std::make_shared; its parts are made the first
// time they are needed.
class KZPullUpShowMoreView : public KZView, public KZShowMoreViewDelegate {
public:
    static CGFloat dragDistance() { return 44; }

    KZPullUpShowMoreView() : KZPullUpShowMoreView(CGRectZero) {}
    explicit KZPullUpShowMoreView(CGRect frame) : KZView(frame) {}

    void startLoading() override;
    void stopLoading() override;

    const std::shared_ptr<UILabel>& textLabel();
    const std::shared_ptr<UIActivityIndicatorView>& activityView();

    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;

private:
    void makeParts();
    void placeParts();

    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
};
