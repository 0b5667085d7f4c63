/*
 * Lays out one goods row and fills it from a goods record. The subviews are built once in
 * initWithStyle; after that setGoodsInfo stores a copy of the record and writes it into them,
 * ending with the promotion lines, which are rebuilt for each new record. The flag of overseas
 * goods takes a second path: setGoodsInfo only reserves room for it, and labelDidDraw adds it when
 * the name label reports that it has drawn. Delivery status, image touches and index path are set
 * apart from the record, so an owner reusing the row must set them too. Presses go to a weakly
 * held delegate.
 */
#include "orders/OrderGoodsTableViewCell_iPhone.h"

#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "orders/MoneyText.h"
#include "orders/OrderGoodsPicture.h"
#include "orders/OrderGoodsTableViewCell_iPhoneDelegate.h"
#include "orders/OrderRecord.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Initialising this constant is what registers the class under its name; nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<OrderGoodsTableViewCell_iPhone>("OrderGoodsTableViewCell_iPhone");

constexpr CGFloat kImageLeft = 15;
constexpr CGFloat kImageTop = 10;
constexpr CGFloat kImageSize = 60;
constexpr CGFloat kNameGap = 8;
// Taken off the width right of the picture: 8 before the name, 4 before the price, 62 for the
// price, and 16 left as the right margin.
constexpr CGFloat kNameRoom = 90;
constexpr CGFloat kNameHeight = 18;
constexpr CGFloat kSpecificationTop = 33;
constexpr CGFloat kSpecificationHeight = 37;
constexpr CGFloat kPriceGap = 4;
constexpr CGFloat kPriceWidth = 62;
constexpr CGFloat kQuantityHeight = 15;
constexpr CGFloat kPromotionGap = 3;
// Taken off the width right of the picture: the 8 before the promotion lines and the same 16 right
// margin as the price, so amounts and price end at one edge.
constexpr CGFloat kPromotionRoom = 24;
constexpr CGFloat kPromotionAmountWidth = 80;
// The height the promotion view shrinks to while there are no lines to show.
constexpr CGFloat kNothing = 0.01;
// The flag's width of 18 and 4 of space before the name; change it together with kFlagWidth.
constexpr CGFloat kHaiTaoIndent = 22;
constexpr CGFloat kFlagWidth = 18;
constexpr CGFloat kFlagHeight = 12;

std::string escapedAddress(const Value& text) {
    return KZLibraries::utf8StringEncoding(text.stringValue()).value_or(std::string());
}

}  // namespace

OrderGoodsTableViewCell_iPhone::~OrderGoodsTableViewCell_iPhone() = default;

void OrderGoodsTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    // The base goes first, because the content view and bounds measured below are its own.
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();
    const CGFloat w = content->bounds().size.width;
    // sharedAs needs the cell to be owned by a shared_ptr already, which is why it has to be made
    // with make().
    const std::weak_ptr<OrderGoodsTableViewCell_iPhone> weakSelf = sharedAs<OrderGoodsTableViewCell_iPhone>();

    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);

    itemsImageButton_ = OrderGoodsPicture::makePicture(CGRectMake(kImageLeft, kImageTop, kImageSize, kImageSize));
    // The button is owned by the cell and keeps this closure, so capturing a shared pointer would
    // make a cycle and the cell would never be freed.
    itemsImageButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->itemsImageButtonAction(sender);
    }, UIControlEventTouchUpInside);
    content->addSubview(itemsImageButton_);
    // Starts hidden, which matches the initial deliveryStatus_ of 1; likewise the picture starts
    // without touches, matching enableImageButton_.
    deliveryStatusLabel_ = OrderGoodsPicture::makeDeliveryTimeOutBand(itemsImageButton_->bounds());
    itemsImageButton_->addSubview(deliveryStatusLabel_);

    const CGFloat imageRight = CGRectGetMaxX(itemsImageButton_->frame());
    // With a content width of 320 the picture ends at 75, so the name starts at 83 and is 155
    // wide, ending at 238. When the row widens, the name takes all the extra width.
    nameLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                               CGRectMake(imageRight + kNameGap, kImageTop, w - imageRight - kNameRoom, kNameHeight));
    nameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    nameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    nameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    nameLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    nameLabel_->setDelegate(sharedAs<OrderGoodsTableViewCell_iPhone>());
    nameLabel_->setUserInteractionEnabled(false);
    nameLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(nameLabel_);
    const CGRect name = nameLabel_->frame();

    // Shares the name's left edge and width; 33 plus a height of 37 ends at 70, level with the
    // bottom of the picture.
    specificationLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                        CGRectMake(name.origin.x, kSpecificationTop, name.size.width, kSpecificationHeight));
    specificationLabel_->setNormalBackgroundColor(UIColor::clearColor());
    specificationLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    specificationLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    specificationLabel_->setUserInteractionEnabled(false);
    specificationLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(specificationLabel_);

    // At a width of 320 it runs from 242 to 304. The flexible left margin holds it to the right
    // edge as the name grows, so the two do not overlap.
    priceLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                CGRectMake(CGRectGetMaxX(name) + kPriceGap, name.origin.y, kPriceWidth, kNameHeight));
    priceLabel_->setBackgroundColor(UIColor::clearColor());
    priceLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    priceLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    // The width is fixed at 62, so a long price is shrunk, down to two thirds of the font size,
    // before it gets cut.
    priceLabel_->setAdjustsFontSizeToFitWidth(true);
    priceLabel_->setMinimumScaleFactor(2.0 / 3.0);
    priceLabel_->setTextAlignment(NSTextAlignment::Right);
    priceLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(priceLabel_);

    const CGRect price = priceLabel_->frame();
    // Sits under the price with its bottom on the picture's bottom edge: 70 - 15 puts it at y 55.
    quantityLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(price.origin.x, CGRectGetMaxY(itemsImageButton_->frame()) - kQuantityHeight,
                                              price.size.width, kQuantityHeight));
    quantityLabel_->setBackgroundColor(UIColor::clearColor());
    quantityLabel_->setTextAlignment(NSTextAlignment::Right);
    quantityLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    quantityLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    quantityLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(quantityLabel_);

    // Starts at y 73, 3 below the quantity. That gap is the one cellHeightWithCouponList adds, so
    // the two must change together.
    couponView_ = make<UIView>(&UIView::initWithFrame,
                               CGRectMake(imageRight + kNameGap, CGRectGetMaxY(quantityLabel_->frame()) + kPromotionGap,
                                          w - imageRight - kPromotionRoom, kNothing));
    couponView_->setBackgroundColor(UIColor::clearColor());
    couponView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    couponView_->setHidden(true);
    content->addSubview(couponView_);
}

std::string OrderGoodsTableViewCell_iPhone::specificationText(const std::string& attribute) {
    // The full-width semicolon is turned into the plain one first, so that the trailing check and
    // the split below have a single separator to handle.
    std::string text = NSString::stringByReplacingOccurrencesOfString(attribute, "；", ";");
    if (text.empty()) return {};
    if (text.back() == ';') text.pop_back();
    const std::vector<std::string> parts = NSString::componentsSeparatedByString(text, ";");
    // Reads past the end as an empty text, so three parts, or one, can go through the same
    // expressions as four or two.
    auto part = [&parts](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    // A fifth part and those after it are left out. A single part still gets its line break: "A:1"
    // becomes "A:1" and an empty second line.
    if (parts.size() > 2) return part(0) + "\t" + part(1) + "\n" + part(2) + "\t" + part(3);
    return part(0) + "\n" + part(1);
}

void OrderGoodsTableViewCell_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // The second test lets an empty record through even when it equals the one held, so a fresh
    // row given no goods still has its labels and promotion view set.
    if (goodsInfo == goodsInfo_ && goodsInfo_) return;
    // The copy keeps the comparison above meaningful if the caller later changes its own record.
    goodsInfo_ = goodsInfo.copy();

    OrderGoodsPicture::show(*itemsImageButton_, goodsInfo_);
    // Must be set before the name's text: labelDidDraw reads it to decide whether a flag belongs
    // to the drawing.
    isHaiTaoGoods_ = OrderRecord::isOverseasGoods(goodsInfo_);
    // The drawing that follows puts the flag back for overseas goods.
    if (const auto flag = countryImageView_.lock()) flag->removeFromSuperview();
    // Only the first line is indented, and the indent is reset to 0 for other goods, since a
    // reused row may still have the one of overseas goods.
    nameLabel_->setFirstLineHeadIndent(isHaiTaoGoods_ ? kHaiTaoIndent : 0);
    nameLabel_->setText(goodsInfo_["product_name"].stringValue());
    specificationLabel_->setText(specificationText(goodsInfo_["attribute"].stringValue()));
    priceLabel_->setText(MoneyText::yenTextOfPrice(goodsInfo_["sale_price"]));
    quantityLabel_->setText(NSString::stringWithFormat("x%ld", goodsInfo_["quantity"].integerValue()));
    showPromotions();
}

void OrderGoodsTableViewCell_iPhone::showPromotions() {
    // The lines of the previous record go first; otherwise the new ones would be stacked on top of
    // them.
    KZLibraries::removeAllSubviews(*couponView_);
    const Value promotions = goodsInfo_["promotion"];
    // A "promotion" that is missing or not an array counts as no lines, the same reading as in
    // cellHeightWithCouponList.
    const std::vector<Value> lines = promotions.isArray() ? promotions.allValues() : std::vector<Value>();
    CGRect frame = couponView_->frame();
    if (lines.empty()) {
        frame.size.height = kNothing;
        couponView_->setFrame(frame);
        couponView_->setHidden(true);
        return;
    }
    // Two lines make the view 40 high, from y 73 to 113, inside a row height of 80 + 3 + 40 = 123.
    // The table must use that height, as the row does not resize itself.
    frame.size.height = kPromotionLineHeight * static_cast<CGFloat>(lines.size());
    couponView_->setFrame(frame);
    couponView_->setHidden(false);
    const CGFloat width = frame.size.width;
    CGFloat y = 0;
    for (const Value& promotion : lines) {
        // The name gets what the 80 wide amount leaves: 141 of a view 221 wide. Its width stays
        // fixed while the amount follows the right edge, so a wider row only opens the space
        // between them.
        auto nameLabel = make<UILabel>(&UILabel::initWithFrame,
                                       CGRectMake(0, y, width - kPromotionAmountWidth, kPromotionLineHeight));
        nameLabel->setBackgroundColor(UIColor::clearColor());
        nameLabel->setTextColor(StyleGuide_iPhone::redTextColor());
        nameLabel->setFont(StyleGuide_iPhone::summaryFontStyle());
        nameLabel->setTextAlignment(NSTextAlignment::Left);
        nameLabel->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin);
        nameLabel->setText(promotion["name"].stringValue());
        couponView_->addSubview(nameLabel);

        auto amountLabel = make<UILabel>(&UILabel::initWithFrame, CGRectMake(width - kPromotionAmountWidth, y,
                                                                             kPromotionAmountWidth, kPromotionLineHeight));
        amountLabel->setBackgroundColor(UIColor::clearColor());
        amountLabel->setTextColor(StyleGuide_iPhone::darkTextColor());
        amountLabel->setFont(StyleGuide_iPhone::summaryFontStyle());
        amountLabel->setTextAlignment(NSTextAlignment::Right);
        amountLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        const Value amount = promotion["promotionAmount"];
        // Without an amount the label stays empty, rather than showing a minus sign before a price
        // made from nothing.
        amountLabel->setText(amount ? "-" + MoneyText::yenTextOfPrice(amount) : std::string());
        couponView_->addSubview(amountLabel);
        y += kPromotionLineHeight;
    }
}

void OrderGoodsTableViewCell_iPhone::setDeliveryStatus(NSInteger status) {
    // Independent of the goods record: setGoodsInfo neither reads nor resets the status, so the
    // band keeps its state until this is called again.
    deliveryStatus_ = status;
    deliveryStatusLabel_->setHidden(status == 1);
}

void OrderGoodsTableViewCell_iPhone::setEnableImageButton(bool enable) {
    enableImageButton_ = enable;
    // Switches touches for the whole picture; while off, itemsImageButtonAction is not reached by
    // tapping.
    itemsImageButton_->setUserInteractionEnabled(enable);
}

// Static, so a table can ask for heights before any row exists. One line gives 80 + 3 + 20 = 103,
// three give 143.
CGFloat OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(const Value& promotions) {
    if (!promotions.isArray() || promotions.count() == 0) return kPlainHeight;
    return kPlainHeight + kPromotionGap + kPromotionLineHeight * static_cast<CGFloat>(promotions.count());
}

void OrderGoodsTableViewCell_iPhone::labelDidDraw(KZLabel& label) {
    // Only the name label carries a flag; a drawing of another label must not move it.
    if (&label != nameLabel_.get()) return;
    // Drawn again when the label changes size: one flag at a time.
    if (const auto flag = countryImageView_.lock()) flag->removeFromSuperview();
    if (!isHaiTaoGoods_) return;
    // In the label's coordinates, at its left edge, inside the 22 points that the first line
    // indent keeps free.
    auto flag = make<KZImageView>(&UIView::initWithFrame, CGRectMake(0, 2, kFlagWidth, kFlagHeight));
    flag->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    flag->setImageWithURL(NSURL::URLWithString(escapedAddress(goodsInfo_["country_image"])));
    label.addSubview(flag);
    // Held weakly because the label owns the flag as its subview; once it is removed and released,
    // countryImageView() returns null.
    countryImageView_ = flag;
}

void OrderGoodsTableViewCell_iPhone::itemsImageButtonAction(UIControl& /*sender*/) {
    // The delegate is locked for the length of the call. A row that was given no index path
    // reports a default-made one, so the listener should not take the path as proof of a position.
    if (const auto listener = delegate()) listener->didPressImageAtIndexPath(*this, indexPath_.value_or(NSIndexPath()));
}

void OrderGoodsTableViewCell_iPhone::refundButtonAction(UIControl& /*sender*/) {
    if (const auto listener = delegate()) listener->didPressRefundAtIndexPath(*this, indexPath_.value_or(NSIndexPath()));
}
