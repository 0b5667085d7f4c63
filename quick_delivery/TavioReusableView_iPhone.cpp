/*
 * Builds a transparent header with a single title label and registers the class by name. The label
 * is made in initWithFrame and gets its size only in layoutSubviews, so initialisation has to come
 * first.
 */
#include "quick_delivery/TavioReusableView_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<TavioReusableView_iPhone>("TavioReusableView_iPhone");

constexpr CGFloat kTitleInset = 8;

}  // namespace

void TavioReusableView_iPhone::initWithFrame(CGRect frame) {
    UICollectionReusableView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    addSubview(titleLabel_);
}

void TavioReusableView_iPhone::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    // The inset counts on both sides: 320 points of width give a label from 8 to 312.
    const CGRect b = bounds();
    titleLabel_->setFrame(CGRectMake(kTitleInset, 0, b.size.width - 2 * kTitleInset, b.size.height));
}
