/*
 * Builds a table row once with three picture buttons, three dots and a count label, then refills
 * it through setters as the row is reused. Each goods setter passes its own held record and button
 * to one shared routine, which skips an unchanged record, hides the picture for an empty one, and
 * otherwise draws it and decides on the dots. That decision reads the stored count, so the count
 * has to be set before the goods. A tap on a picture goes to the delegate with the row's index
 * path.
 */
#include "orders/OrderGoodsCollectionTableViewCell_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "orders/OrderGoodsCollectionTableViewCell_iPhoneDelegate.h"
#include "orders/OrderGoodsPicture.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Registration happens as a side effect of initializing this constant, so the class can be found
// by its name; nothing reads the value.
[[maybe_unused]] const bool registered =
    Class::registerClass<OrderGoodsCollectionTableViewCell_iPhone>("OrderGoodsCollectionTableViewCell_iPhone");

constexpr CGFloat kPictureLeft = 15;
constexpr CGFloat kPictureTop = 10;
constexpr CGFloat kPictureWidth = 60;
constexpr CGFloat kPictureGap = 10;
constexpr CGFloat kOmitTop = 35;
constexpr CGFloat kOmitWidth = 25;
constexpr CGFloat kDotSize = 5;
constexpr CGFloat kCountWidth = 40;
constexpr CGFloat kCountHeight = 30;
constexpr CGFloat kCountRight = 55;
constexpr CGFloat kCountTop = 22;

}  // namespace

OrderGoodsCollectionTableViewCell_iPhone::~OrderGoodsCollectionTableViewCell_iPhone() = default;

void OrderGoodsCollectionTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    // The base runs first because the content view and its bounds are used right after. These
    // bounds are only the starting size; the autoresizing masks below adapt the parts to the final
    // one.
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();
    const CGRect bounds = content->bounds();
    // The cell owns the buttons and they keep the handlers, so a strong capture would form a cycle
    // and the cell would never be freed.
    const std::weak_ptr<OrderGoodsCollectionTableViewCell_iPhone> weakSelf =
        sharedAs<OrderGoodsCollectionTableViewCell_iPhone>();

    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, this->bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, this->bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);

    CGFloat left = kPictureLeft;
    // Looping over the addresses of the fields lets each pass fill one of them. The left edges
    // come out at 15, 85 and 155.
    for (auto* picture : {&firstItemsImageButton_, &secondItemsImageButton_, &thirdItemsImageButton_}) {
        *picture = OrderGoodsPicture::makePicture(
            CGRectMake(left, kPictureTop, kPictureWidth, bounds.size.height - 2 * kPictureTop));
        (*picture)->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleHeight);
        (*picture)->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->itemsImageButtonAction(sender);
        }, UIControlEventTouchUpInside);
        // As a subview the band hides together with its picture; the tag is how setDeliveryStatus
        // finds it again.
        auto band = OrderGoodsPicture::makeDeliveryTimeOutBand((*picture)->bounds());
        band->setTag(kBandTag);
        (*picture)->addSubview(band);
        content->addSubview(*picture);
        left += kPictureWidth + kPictureGap;
    }

    // Needs the third picture's frame, so it follows the loop: 155 + 60 + 10 puts the dots at 225.
    omitContainer_ = make<UIView>(&UIView::initWithFrame,
                                  CGRectMake(CGRectGetMaxX(thirdItemsImageButton_->frame()) + kPictureGap, kOmitTop,
                                             kOmitWidth, kDotSize));
    omitContainer_->setBackgroundColor(UIColor::whiteColor());
    omitContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    for (const CGFloat x : {0.0, 10.0, 20.0}) {
        auto dot = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_order_omit"));
        dot->setFrame(CGRectMake(x, 0, kDotSize, kDotSize));
        dot->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        omitContainer_->addSubview(dot);
    }
    // Stays hidden until a record arrives and showOmitted compares the count.
    omitContainer_->setHidden(true);
    content->addSubview(omitContainer_);

    // Starting 55 from the right edge with a width of 40 leaves a margin of 15, which the flexible
    // left margin keeps when the row widens.
    totalGoodsLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                     CGRectMake(bounds.size.width - kCountRight, kCountTop, kCountWidth, kCountHeight));
    totalGoodsLabel_->setBackgroundColor(UIColor::clearColor());
    totalGoodsLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    totalGoodsLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    totalGoodsLabel_->setAdjustsFontSizeToFitWidth(true);
    totalGoodsLabel_->setMinimumScaleFactor(5.0 / 7.0);
    totalGoodsLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(totalGoodsLabel_);
}

// Only a count of exactly 1 takes the singular text; 0 takes the other one.
void OrderGoodsCollectionTableViewCell_iPhone::setTotalGoodsCount(NSInteger count) {
    totalGoodsCount_ = count;
    totalGoodsLabel_->setText(
        NSString::stringWithFormat(NSBundle::mainBundle()->localizedStringForKey(count == 1 ? "GoodsAmountOne" : "GoodsAmount", std::string()), count));
    // A reused row whose pictures stay the same still follows the new count.
    if (firstItemsInfo_ || secondItemsInfo_ || thirdItemsInfo_) showOmitted();
}

void OrderGoodsCollectionTableViewCell_iPhone::showOmitted() {
    // A count of 6 hides the dots, 7 shows them.
    omitContainer_->setHidden(totalGoodsCount_ < kOmittedFrom);
}

void OrderGoodsCollectionTableViewCell_iPhone::setItemsInfo(Value& held, const Value& info, KZButton& picture) {
    // No record hides the picture, also on a row that never showed one.
    if (info && info == held) return;
    // The copy is what the next call compares with, so a later change to the caller's record can't
    // make the two look equal.
    held = info.copy();
    if (!held) {
        picture.setHidden(true);
        return;
    }
    picture.setHidden(false);
    OrderGoodsPicture::show(picture, held);
    showOmitted();
}

void OrderGoodsCollectionTableViewCell_iPhone::setFirstItemsInfo(const Value& info) {
    setItemsInfo(firstItemsInfo_, info, *firstItemsImageButton_);
}

void OrderGoodsCollectionTableViewCell_iPhone::setSecondItemsInfo(const Value& info) {
    setItemsInfo(secondItemsInfo_, info, *secondItemsImageButton_);
}

void OrderGoodsCollectionTableViewCell_iPhone::setThirdItemsInfo(const Value& info) {
    setItemsInfo(thirdItemsInfo_, info, *thirdItemsImageButton_);
}

// Reaches hidden pictures too, so one that is shown later already has the right band state.
void OrderGoodsCollectionTableViewCell_iPhone::setDeliveryStatus(NSInteger status) {
    deliveryStatus_ = status;
    for (const auto& picture : {firstItemsImageButton_, secondItemsImageButton_, thirdItemsImageButton_}) {
        if (const auto band = picture->viewWithTag(kBandTag)) band->setHidden(status == 1);
    }
}

// With interaction off, a touch on a picture falls through to the row, which can then be selected.
void OrderGoodsCollectionTableViewCell_iPhone::setEnableImageButton(bool enable) {
    enableImageButton_ = enable;
    for (const auto& picture : {firstItemsImageButton_, secondItemsImageButton_, thirdItemsImageButton_}) {
        picture->setUserInteractionEnabled(enable);
    }
}

// All three pictures end here and the sender is ignored, so the delegate learns the row but not
// which picture was tapped. An unset index path is passed as a default one, and without a living
// delegate the tap does nothing.
void OrderGoodsCollectionTableViewCell_iPhone::itemsImageButtonAction(UIControl& /*sender*/) {
    if (const auto listener = delegate()) listener->didPressImageAtIndexPath(*this, indexPath_.value_or(NSIndexPath()));
}
