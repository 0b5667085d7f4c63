/*
 * Shows a rating by laying full stars over empty ones and uncovering only their left part. The
 * full stars sit in a clipping view whose width setFraction() and layoutSubviews() set, while the
 * picture inside keeps its full size. Both use the subviews directly, so initWithFrame() must have
 * run before them.
 */
#include "stores/RatingStarsView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace {

// When the pictures are missing the stars still take their place.
constexpr CGSize kFallbackSize{68, 12};

}  // namespace

CGSize RatingStarsView::starsSize() {
    const auto image = UIImage::imageNamed("icon_queuing_stars_default");
    return image ? image->size() : kFallbackSize;
}

void RatingStarsView::initWithFrame(CGRect frame) {
    // Only the origin of the given frame counts.
    frame.size = starsSize();
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    defaultImageView_ = make<UIImageView>(&UIImageView::initWithFrame, bounds());
    defaultImageView_->setImage(UIImage::imageNamed("icon_queuing_stars_default"));
    addSubview(defaultImageView_);
    selectedClipView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, frame.size.height));
    selectedClipView_->setBackgroundColor(UIColor::clearColor());
    selectedClipView_->setClipsToBounds(true);
    addSubview(selectedClipView_);
    selectedImageView_ = make<UIImageView>(&UIImageView::initWithFrame, bounds());
    selectedImageView_->setImage(UIImage::imageNamed("icon_queuing_stars_selected"));
    selectedClipView_->addSubview(selectedImageView_);
}

void RatingStarsView::setFraction(double fraction) {
    // clamp() would hand NaN on into the frame, so anything not finite becomes 0, positive
    // infinity included.
    fraction_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    selectedClipView_->setFrame(CGRectMake(0, 0, selectedWidth(), bounds().size.height));
}

// At a width of 68 and a fraction of 0.5 this is 34.
CGFloat RatingStarsView::selectedWidth() const { return bounds().size.width * fraction_; }

void RatingStarsView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    defaultImageView_->setFrame(b);
    // The full width, not the clip's: otherwise the stars would be squeezed instead of cut off.
    selectedImageView_->setFrame(b);
    selectedClipView_->setFrame(CGRectMake(0, 0, selectedWidth(), b.size.height));
}
