#pragma once

#include <memory>

#include "platform/uikit/UIView.h"

class UIImageView;

// A row of rating stars: the empty stars, and over them the full ones cut off at the share of the
// width the rating earns. As large as the star pictures. Made with make(); main thread only.
class RatingStarsView : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    // 0 to 1; anything outside is held within.
    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    // The width the full stars show.
    CGFloat selectedWidth() const;
    // The size of the star pictures.
    static CGSize starsSize();

    void layoutSubviews() override;

private:
    double fraction_ = 0;
    std::shared_ptr<UIImageView> defaultImageView_;
    std::shared_ptr<UIView> selectedClipView_;
    std::shared_ptr<UIImageView> selectedImageView_;
};
