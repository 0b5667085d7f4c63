/*
 * Draws one grid item as a square picture above a one-line name. The cell keeps no record:
 * setSectionInfo passes the data straight to the two views, while layoutSubviews sizes them from
 * the content view alone.
 */
#include "quick_delivery/TavioClassificationCell_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZImageView.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsRecordReading.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"

namespace {

// The class is registered as a side effect of initialising this constant. Nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<TavioClassificationCell_iPhone>("TavioClassificationCell_iPhone");

}  // namespace

void TavioClassificationCell_iPhone::initWithFrame(CGRect frame) {
    UICollectionViewCell::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    imageView_ = make<KZImageView>(&UIView::initWithFrame, CGRectZero);
    imageView_->setBeforeContentMode(UIViewContentMode::Center);
    imageView_->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    contentView()->addSubview(imageView_);
    nameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    nameLabel_->setBackgroundColor(UIColor::clearColor());
    nameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    nameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    nameLabel_->setTextAlignment(NSTextAlignment::Center);
    contentView()->addSubview(nameLabel_);
}

void TavioClassificationCell_iPhone::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    // The square takes what the name leaves: a cell of 70 by 90 gets a side of 70, and one of 100
    // by 90 also gets 70, centred with 15 on each side. A cell lower than the name gets 0, not a
    // negative size.
    const CGFloat side = std::max<CGFloat>(std::min(b.size.width, b.size.height - kNameHeight), 0);
    imageView_->setFrame(CGRectMake((b.size.width - side) / 2, 0, side, side));
    nameLabel_->setFrame(CGRectMake(0, b.size.height - kNameHeight, b.size.width, kNameHeight));
}

void TavioClassificationCell_iPhone::setSectionInfo(const Value& section, NSInteger item) {
    const Value names = section["row"];
    const Value name = names.isArray() && item >= 0 ? names[static_cast<NSUInteger>(item)] : Value();
    // Numbers are accepted as names too, and any other type gives an empty label, so a reused cell
    // does not keep its old name.
    nameLabel_->setText(name.isString() ? name.stringValue() : name.isNumber() ? name.description() : std::string());
    // The picture belongs to the section, so the section's items all show the same one.
    imageView_->setImageWithURL(NSURL::URLWithString(GoodsRecordReading::textOf(section, "imageURL")),
                                UIImage::imageNamed("no_picture"));
}
