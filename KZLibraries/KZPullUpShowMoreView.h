#pragma once

#include <memory>

#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "KZLibraries/KZView.h"

class UIActivityIndicatorView;
class UILabel;

// The kit's default show-more footer: a "load more" line across it, replaced by a grey activity wheel
// at its middle while the next page loads. Made with make(), which builds its parts.
class KZPullUpShowMoreView : public KZView, public KZShowMoreViewDelegate {
public:
    static CGFloat dragDistance() { return 44; }

    void initWithFrame(CGRect frame) override;

    void startLoading() override;
    void stopLoading() override;

    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return activityView_; }

    void layoutSubviews() override;

private:
    void placeParts();

    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
};
