/*
 * Shows a brand's cover picture with a down arrow near its right edge, and sets the picture anew
 * only when the brand's info changes.
 */
#include "goods/BrandHeaderView_iPhone.h"

#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace {

constexpr CGFloat kArrowInset = 16;

}  // namespace

void BrandHeaderView_iPhone::initWithFrame(CGRect frame) {
    KZImageView::initWithFrame(frame);
    setUserInteractionEnabled(true);
    // Aspect fill can overflow the bounds; clipping cuts off the excess.
    setClipsToBounds(true);
    setBeforeContentMode(UIViewContentMode::ScaleAspectFill);
    setEndContentMode(UIViewContentMode::ScaleAspectFill);
    setContentMode(UIViewContentMode::ScaleAspectFill);
    arrowImageView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension_down"));
    const CGFloat half = arrowImageView_->frame().size.width / 2;
    // At width 320, a 20-wide arrow centres on 294, leaving 16 to its right.
    arrowImageView_->setCenter(CGPointMake(frame.size.width - kArrowInset - half, frame.size.height / 2));
    // The right margin stays fixed, so the arrow follows that edge when the view resizes.
    arrowImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                         UIViewAutoresizingFlexibleBottomMargin);
    addSubview(arrowImageView_);
}

void BrandHeaderView_iPhone::setBrandCateInfo(const Value& info) {
    if (info == brandCateInfo_) return;
    brandCateInfo_ = info;
    const Value cover = info["cover_img"];
    // A cover that isn't a string is replaced by an empty one, and the image is still set.
    setImageWithURL(NSURL::URLWithString(cover.isString() ? cover.stringValue() : std::string()));
}
