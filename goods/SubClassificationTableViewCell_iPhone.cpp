/*
 * Builds and fills a row of three picture buttons with captions. Setup creates the pairs hidden, a
 * new list fills and reveals the positions that hold a record, and layout sets the pairs in equal
 * columns. Button i and label i belong together in all three steps, so initWithStyle must run
 * before the other two.
 */
#include "goods/SubClassificationTableViewCell_iPhone.h"

#include <cmath>

#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsRecordReading.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<SubClassificationTableViewCell_iPhone>("SubClassificationTableViewCell_iPhone");

}  // namespace

void SubClassificationTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto button = make<KZButton>(&UIView::initWithFrame, CGRectZero);
        // While one button tracks a touch, the others get none, so two categories can't be pressed
        // together.
        button->setExclusiveTouch(true);
        button->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
        button->setEndContentMode(UIViewContentMode::ScaleAspectFit);
        // The picture fills the button and is fitted inside it, whatever its own size.
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Fill);
        button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Fill);
        button->setHidden(true);
        contentView()->addSubview(button);
        buttons_[i] = button;

        auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(StyleGuide_iPhone::summaryFontStyle());
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setHidden(true);
        contentView()->addSubview(label);
        labels_[i] = label;
    }
}

void SubClassificationTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect b = bounds();
    // The 32 is four gaps of 8. A 375-point cell gives 343 / 3, floored to 114, with columns at 8,
    // 130 and 252; the point lost to rounding widens the right margin to 9.
    const CGFloat width = std::floor((b.size.width - 32) / 3);
    const CGFloat height = b.size.height - kTextSpace;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const CGFloat x = 8 + static_cast<CGFloat>(i) * (width + 8);
        buttons_[i]->setFrame(CGRectMake(x, 0, width, height));
        // The caption starts 5 points below the picture and leaves 5 under itself.
        labels_[i]->setFrame(CGRectMake(x, b.size.height - 25, width, kLabelHeight));
    }
}

void SubClassificationTableViewCell_iPhone::setClassificationList(const Value& list) {
    if (list == classificationList_) return;
    classificationList_ = list;
    // Taken from the screen's width, not the cell's, so it doesn't depend on layout having run;
    // 320 gives about 69.3.
    const CGFloat side = (UIScreen::mainScreen()->bounds().size.width - kPlaceholderPictureSize) / 3;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // A list that isn't an array hides all three positions.
        const Value item = list.isArray() ? list[static_cast<NSUInteger>(i)] : Value();
        const bool shown = item.isDictionary();
        buttons_[i]->setHidden(!shown);
        labels_[i]->setHidden(!shown);
        // A hidden position keeps its old caption and picture; the pass that shows it again
        // replaces both.
        if (!shown) continue;
        labels_[i]->setText(GoodsRecordReading::textOf(item, "catename"));
        buttons_[i]->setImageWithURL(NSURL::URLWithString(GoodsRecordReading::textOf(item, "images")),
                                     UIImage::imageNamed("image_shopping_default"), CGSizeMake(side, side));
    }
}
