/*
 * Lays out one row of the cart table, fills it from a goods record and turns taps into delegate
 * calls. The subviews are built once; handing in a record then refreshes texts, pictures,
 * promotions and validity from it and its selected SKU. The record is shared with the list: plus
 * and minus write the new quantity into it before telling the delegate, while the other taps only
 * report. The mode setters move existing views, whose frames depend on one another, so the order
 * of placing them matters. Row heights are worked out without a cell, from the same promotion
 * text.
 */
#include "orders/ShoppingCartTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "orders/MoneyText.h"
#include "orders/ShoppingCartRecord.h"
#include "orders/ShoppingCartTableViewCell_iPhoneDelegate.h"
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
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// The constant exists for its initialiser: the class is registered under its name during static
// initialisation. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<ShoppingCartTableViewCell_iPhone>("ShoppingCartTableViewCell_iPhone");

constexpr double kRadioLeft = 16;
constexpr double kRadioTop = 32;
constexpr double kRadioSize = 16;
// Added on both sides of the 16-point radio: the touch area becomes 16 + 2 * 10 = 36 wide and 16 +
// 2 * 20 = 56 high, starting at (6, 12). Its right edge, 42, is where the goods picture begins.
constexpr double kRadioGrowX = 10;
constexpr double kRadioGrowY = 20;
constexpr double kImageTop = 8;
constexpr double kImageSize = 64;
constexpr double kImageLeftWithoutRadio = 15;
constexpr double kStateHeight = 20;
constexpr double kNameGap = 8;
// Taken off the name's width to hold the gap of 8 before the name, the gap of 4 after it and the
// price's 62, which leaves a margin of 16 at the right edge.
constexpr double kNameRoom = 90;
constexpr double kLineHeight = 18;
constexpr double kPriceGap = 4;
constexpr double kPriceWidth = 62;
constexpr double kEditGrow = 20;
constexpr double kExpandGrow = 15;
// Practically no height, until showPromotions has a text to measure.
constexpr double kCouponHiddenHeight = 0.01;
// The flag drawn into the name is 18 wide, so an indent of 22 leaves 4 points between it and the
// first letter.
constexpr double kHaiTaoIndent = 22;
// The picture runs from 8 to 72, so a row of 80 leaves the same 8 points below it as above.
constexpr double kPlainRowHeight = 80;
// Added to the height of the promotion text. With the fallback stepper height of 26 the promotion
// label starts at 70, so 15 points remain below the text.
constexpr double kRowBelowPromotions = 85;

const char* const kMinusOn = "icon_shopping_eidtleft_selected";
const char* const kMinusOff = "icon_shopping_eidtleft_default";
const char* const kPlusOn = "icon_shopping_eidtright_selected";
const char* const kPlusOff = "icon_shopping_eidtright_default";

// The promotion line is laid out by the screen's width rather than the cell's, because
// cellHeightForData is static and has no cell to ask.
double screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

std::shared_ptr<UIImage> image(const char* name) { return UIImage::imageNamed(name); }

// "promotion" as a list; anything else counts as none.
std::vector<Value> promotionsOf(const Value& info) {
    const Value promotions = info["promotion"];
    return promotions.isArray() ? promotions.allValues() : std::vector<Value>();
}

// Every promotion's name, a line each, when expanded; the first one's otherwise.
std::string promotionText(const std::vector<Value>& promotions, bool expanded) {
    // The early return also guards what follows: front() and the final pop_back() both need at
    // least one promotion.
    if (promotions.empty()) return {};
    if (!expanded) return promotions.front()["name"].stringValue();
    std::string text;
    for (const Value& promotion : promotions) text += promotion["name"].stringValue() + "\n";
    // Drops the newline after the last name, so two promotions give "A\nB"; left in, it could add
    // a blank line to the measured height.
    text.pop_back();
    return text;
}

// Letter case is ignored, so "HT" and "ht" both count. An empty or unknown source is treated as
// not overseas.
bool isOverseasSource(const std::string& source) {
    const std::string lower = NSString::lowercaseString(source);
    return lower == "ht" || lower == "hwht" || lower == "ht_hw";
}

// The purchase limits as a pair: both 0 is no limit (at least 1, no most); otherwise each as given.
NSInteger lowerBoundOf(const Value& info) {
    const NSInteger minimum = info["limit_buy_min_number"].integerValue();
    const NSInteger maximum = info["limit_buy_max_number"].integerValue();
    // With a maximum of 5 and no minimum this gives 0. The minus action has its own stop below 2,
    // so such a record still can't be tapped down to 0.
    return minimum == 0 && maximum == 0 ? 1 : minimum;
}

std::optional<NSInteger> upperBoundOf(const Value& info) {
    const NSInteger minimum = info["limit_buy_min_number"].integerValue();
    const NSInteger maximum = info["limit_buy_max_number"].integerValue();
    // No limit and a limit of 0 are kept apart: a minimum of 2 with a maximum of 0 returns 0,
    // which makes the plus action refuse at every quantity from 0 up, whereas both at 0 leaves
    // stock as the sole bound.
    if (minimum == 0 && maximum == 0) return std::nullopt;
    return maximum;
}

}  // namespace

ShoppingCartTableViewCell_iPhone::~ShoppingCartTableViewCell_iPhone() = default;

// Builds the subviews once, from left to right and top to bottom. Most frames are derived from
// views placed earlier (radio, picture, name, specification, stepper, price), so moving one block
// above another means checking which frames it reads. No goods are shown until setShoppingCartInfo
// runs.
void ShoppingCartTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();
    const double W = content->bounds().size.width;
    const double S = screenWidth();
    // The cell owns its buttons through the content view, and the buttons keep their handlers. A
    // strong reference in a handler would close that circle and keep the cell alive for good, so
    // it is held weakly and locked at each tap.
    const std::weak_ptr<ShoppingCartTableViewCell_iPhone> weakSelf = sharedAs<ShoppingCartTableViewCell_iPhone>();
    // Turns a member function into a handler for addTarget, so each button below names just its
    // method. A tap that arrives after the cell is gone finds nothing to lock and does nothing.
    auto action = [weakSelf](void (ShoppingCartTableViewCell_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };

    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);
    setSelectionStyle(UITableViewCellSelectionStyle::None);

    // The radio's touch area reaches well beyond its picture, which stays centred in it.
    chooseButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    chooseButton_->setImage(image("radiobox_default"), UIControlStateNormal);
    chooseButton_->setFrame(CGRectMake(kRadioLeft - kRadioGrowX, kRadioTop - kRadioGrowY, kRadioSize + 2 * kRadioGrowX,
                                       kRadioSize + 2 * kRadioGrowY));
    chooseButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::chooseButtonAction),
                             UIControlEventTouchUpInside);
    content->addSubview(chooseButton_);

    goodsImageButton_ = make<KZButton>(&UIView::initWithFrame,
                                       CGRectMake(CGRectGetMaxX(chooseButton_->frame()), kImageTop, kImageSize, kImageSize));
    goodsImageButton_->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
    goodsImageButton_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    goodsImageButton_->setClipsToBounds(true);
    goodsImageButton_->layer()->setBorderWidth(0.5);
    goodsImageButton_->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    goodsImageButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::goodsImageButtonAction),
                                 UIControlEventTouchUpInside);
    // A tap on the picture falls through to the row.
    goodsImageButton_->setUserInteractionEnabled(false);
    content->addSubview(goodsImageButton_);

    // Placed in the picture's own coordinates: 64 - 20 = 44 puts it along the bottom edge. As a
    // subview of the picture it moves along when setDisableSelectButton shifts the picture.
    stateLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                CGRectMake(0, kImageSize - kStateHeight, kImageSize, kStateHeight));
    stateLabel_->setBackgroundColor(StyleGuide_iPhone::yellowTextColor());
    stateLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    stateLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    stateLabel_->setTextAlignment(NSTextAlignment::Center);
    stateLabel_->setHidden(true);
    goodsImageButton_->addSubview(stateLabel_);

    const double imageRight = CGRectGetMaxX(goodsImageButton_->frame());
    goodsNameLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                    CGRectMake(imageRight + kNameGap, kImageTop, W - imageRight - kNameRoom, kLineHeight));
    goodsNameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    // A view without user interaction is passed over in hit testing, so a tap on the name reaches
    // the row.
    goodsNameLabel_->setUserInteractionEnabled(false);
    // The cell listens to its own label: labelDidDraw adds the country flag once the name has been
    // drawn.
    goodsNameLabel_->setDelegate(sharedAs<ShoppingCartTableViewCell_iPhone>());
    content->addSubview(goodsNameLabel_);
    // The name's frame is the anchor for the specification, the stepper and the price below.
    const CGRect name = goodsNameLabel_->frame();

    specificationButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    specificationButton_->setFrame(CGRectMake(name.origin.x, CGRectGetMaxY(name) + 2, name.size.width, kLineHeight));
    specificationButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
    specificationButton_->titleLabel()->setNumberOfLines(3);
    specificationButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    specificationButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    // Shows plain text outside edit mode; setEditMode enables it, and then a tap opens the choice
    // of specification through the delegate.
    specificationButton_->setEnabled(false);
    specificationButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::specificationButtonAction),
                                    UIControlEventTouchUpInside);
    content->addSubview(specificationButton_);

    minusButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    minusButton_->setImage(image(kMinusOn), UIControlStateNormal);
    minusButton_->setImage(image(kMinusOff), UIControlStateDisabled);
    const auto minusImage = image(kMinusOn);
    // A fallback size keeps the stepper laid out when the picture can't be loaded. The quantity
    // field takes this size as well, and so does the plus button if its own picture is absent.
    const CGSize minusSize = minusImage ? minusImage->size() : CGSizeMake(28, 26);
    minusButton_->setFrame(CGRectMake(name.origin.x, CGRectGetMaxY(specificationButton_->frame()) - 2, minusSize.width,
                                      minusSize.height));
    // Set on minus and plus alike, so that two fingers can't press both at once and send opposite
    // changes.
    minusButton_->setExclusiveTouch(true);
    minusButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::minusButtonAction),
                            UIControlEventTouchUpInside);
    content->addSubview(minusButton_);

    quantityButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // The minus button's frame moved right by its own width, so the number field touches it and
    // has the same size. The field gets no handler; it only displays the quantity.
    quantityButton_->setFrame(CGRectOffset(minusButton_->frame(), minusSize.width, 0));
    quantityButton_->setBackgroundImage(image("icon_shopping_eidtcenter"), UIControlStateNormal);
    quantityButton_->setBackgroundImage(image("icon_shopping_eidtcenter"), UIControlStateDisabled);
    quantityButton_->setTitle("0", UIControlStateNormal);
    quantityButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    quantityButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    quantityButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    content->addSubview(quantityButton_);

    plusButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    plusButton_->setImage(image(kPlusOn), UIControlStateNormal);
    plusButton_->setImage(image(kPlusOff), UIControlStateDisabled);
    const auto plusImage = image(kPlusOn);
    const CGSize plusSize = plusImage ? plusImage->size() : minusSize;
    plusButton_->setFrame(CGRectMake(CGRectGetMaxX(quantityButton_->frame()), minusButton_->frame().origin.y,
                                     plusSize.width, plusSize.height));
    plusButton_->setExclusiveTouch(true);
    plusButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::plusButtonAction),
                           UIControlEventTouchUpInside);
    content->addSubview(plusButton_);

    priceLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                CGRectMake(CGRectGetMaxX(name) + kPriceGap, name.origin.y, kPriceWidth, kLineHeight));
    priceLabel_->setBackgroundColor(UIColor::clearColor());
    priceLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    priceLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    priceLabel_->setTextAlignment(NSTextAlignment::Right);
    content->addSubview(priceLabel_);

    originPriceLabel_ = make<KZLinyLabel>(&UILabel::initWithFrame,
                                          CGRectOffset(priceLabel_->frame(), 0, priceLabel_->frame().size.height));
    originPriceLabel_->setBackgroundColor(UIColor::clearColor());
    originPriceLabel_->setLinyMode(1);
    originPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    originPriceLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    originPriceLabel_->setTextAlignment(NSTextAlignment::Right);
    content->addSubview(originPriceLabel_);

    editButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    editButton_->setImage(image("icon_shopcar_edit"), UIControlStateNormal);
    editButton_->setImage(image("icon_shopcar_edit_gray"), UIControlStateDisabled);
    editButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    editButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    const auto editImage = image("icon_shopcar_edit");
    const CGSize editSize = editImage ? editImage->size() : CGSizeMake(20, 20);
    // Grows the touch area by 20 points on each side: a 20 by 20 picture gives a 60 by 60 button.
    // The centre is set after the size, so the growth spreads evenly around the picture.
    editButton_->setFrame(CGRectMake(0, 0, editSize.width + 2 * kEditGrow, editSize.height + 2 * kEditGrow));
    editButton_->setCenter(CGPointMake(CGRectGetMaxX(priceLabel_->frame()) - 10, quantityButton_->center().y));
    editButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::editButtonAction),
                           UIControlEventTouchUpInside);
    content->addSubview(editButton_);

    couponLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                 CGRectMake(minusButton_->frame().origin.x, CGRectGetMaxY(minusButton_->frame()), S - 160,
                                            kCouponHiddenHeight));
    couponLabel_->setNormalBackgroundColor(UIColor::clearColor());
    couponLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    couponLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    couponLabel_->setHidden(true);
    content->addSubview(couponLabel_);

    couponExpandButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    couponExpandButton_->setImage(image("icon_arrow_down_selected"), UIControlStateNormal);
    const auto arrow = image("icon_arrow_down_selected");
    const CGSize arrowSize = arrow ? arrow->size() : CGSizeMake(12, 8);
    // The grow margin is subtracted from the origin so that the arrow itself, not its touch area,
    // sits 10 points right of the label and 3 below its top. The frame isn't moved again: with
    // several promotions the label keeps this same width of S - 160, and with one the arrow is
    // hidden.
    couponExpandButton_->setFrame(CGRectMake(CGRectGetMaxX(couponLabel_->frame()) + 10 - kExpandGrow,
                                             couponLabel_->frame().origin.y + 3 - kExpandGrow,
                                             arrowSize.width + 2 * kExpandGrow, arrowSize.height + 2 * kExpandGrow));
    couponExpandButton_->setExclusiveTouch(true);
    couponExpandButton_->setHidden(true);
    couponExpandButton_->addTarget(weakSelf, action(&ShoppingCartTableViewCell_iPhone::couponExpandButtonAction),
                                   UIControlEventTouchUpInside);
    content->addSubview(couponExpandButton_);
}

// Showing a record

Value ShoppingCartTableViewCell_iPhone::selectedSKUInfo() const {
    // Before a record is set there is no dictionary to search, and nil comes back. Callers read
    // keys from that nil directly, which yields 0 or empty text.
    if (!shoppingCartInfo_.isDictionary()) return {};
    return ShoppingCartRecord::selectedSku(shoppingCartInfo_);
}

// Keeps a handle to the list's own record and redraws the row from it. A reused cell still carries
// the previous goods' state, so hidden flags and colours are set for both outcomes.
// isExpandCoupon_ is read during this call and has to hold this row's state by then.
void ShoppingCartTableViewCell_iPhone::setShoppingCartInfo(const Value& info) {
    shoppingCartInfo_ = info;
    const Value sku = selectedSKUInfo();

    const Value images = sku["images"];
    // A SKU without images gives an empty address, as does a text that can't be encoded; the
    // default picture is passed along as the placeholder.
    const std::string firstImage = images.isArray() && images.count() > 0 ? images.firstObject().stringValue() : "";
    const auto address = KZLibraries::utf8StringEncoding(firstImage);
    goodsImageButton_->setImageWithURL(NSURL::URLWithString(address.value_or(std::string())),
                                       image("image_shopping_default"));

    // Set before the name's text, because labelDidDraw consults this flag to decide whether the
    // drawn name gets a country flag.
    isHaiTaoGoods_ = isOverseasSource(shoppingCartInfo_["source"].stringValue());
    goodsNameLabel_->setFirstLineHeadIndent(isHaiTaoGoods_ ? kHaiTaoIndent : 0);
    goodsNameLabel_->setText(sku["sku_name"].stringValue());

    const std::string specification = sku["skuspec_data"].stringValue();
    specificationButton_->setHidden(specification.empty());
    specificationButton_->setTitle(specification, UIControlStateNormal);
    // The button is disabled outside edit mode, so the title is given to that state as well.
    specificationButton_->setTitle(specification, UIControlStateDisabled);

    const long long quantity = shoppingCartInfo_["quantity"].longLongValue();
    const long long stock = sku["sku_num"].longLongValue();
    quantityButton_->setTitle(NSString::stringWithFormat("%ld", static_cast<NSInteger>(quantity)), UIControlStateNormal);
    // Grey here is just a picture: the buttons stay enabled and their actions refuse the tap.
    // Minus is grey at quantity 1 and lit from 2; with stock 3, plus is lit at 2 and grey at 3.
    // Purchase limits don't affect these pictures; they are checked when a button is tapped.
    minusButton_->setImage(image(quantity < 2 ? kMinusOff : kMinusOn), UIControlStateNormal);
    plusButton_->setImage(image(quantity < stock ? kPlusOn : kPlusOff), UIControlStateNormal);

    // Compared as shown, in cents: a market price that rounds to the sale price is not struck out.
    const MoneyAmount sale = ShoppingCartRecord::salePrice(sku).roundedToCents();
    const MoneyAmount market = ShoppingCartRecord::marketPrice(sku).roundedToCents();
    priceLabel_->setText(MoneyText::yenText(sale));
    originPriceLabel_->setText(MoneyText::yenText(market));
    originPriceLabel_->setHidden(!(market > sale));

    showPromotions();
    showValidity(sku);
}

// Goods with no matching SKU arrive here as nil, read as stock 0 and are shown as invalid. Invalid
// goods lose the radio, stepper and edit button, turn grey and carry the reason across the
// picture; valid ones have all of that undone, which a reused cell needs.
void ShoppingCartTableViewCell_iPhone::showValidity(const Value& sku) {
    const NSInteger stock = sku["sku_num"].integerValue();
    const NSInteger marketable = shoppingCartInfo_["marketable"].integerValue();
    const bool valid = stock >= 1 && marketable != 0 && sku["deleted"].integerValue() != 1;
    for (const auto& button : {chooseButton_, minusButton_, plusButton_, quantityButton_, editButton_}) {
        button->setEnabled(valid);
    }
    const auto textColor = valid ? StyleGuide_iPhone::darkTextColor() : StyleGuide_iPhone::highlightedDarkTextColor();
    goodsNameLabel_->setTextColor(textColor);
    priceLabel_->setTextColor(textColor);
    stateLabel_->setHidden(valid);
    if (valid) return;
    // The first matching reason wins, so goods that are off sale and also out of stock read
    // HadSoldOut. With marketable 1, stock 0 gives OutOfStock, and stock 4 on a deleted SKU gives
    // HasInvalid.
    const char* key = marketable != 1 ? "HadSoldOut" : stock <= 0 ? "OutOfStock" : "HasInvalid";
    stateLabel_->setText(NSLocalizedString(key));
}

void ShoppingCartTableViewCell_iPhone::showPromotions() {
    const std::vector<Value> promotions = promotionsOf(shoppingCartInfo_);
    // Hides both views explicitly, since a reused cell may still show the promotions of its former
    // goods.
    if (promotions.empty()) {
        couponLabel_->setHidden(true);
        couponExpandButton_->setHidden(true);
        return;
    }
    const double S = screenWidth();
    CGRect label = couponLabel_->frame();
    // A single promotion has nothing to unfold, so the arrow is hidden and the text takes 30
    // points more.
    label.size.width = promotions.size() == 1 ? S - 130 : S - 160;
    couponExpandButton_->setHidden(promotions.size() == 1);
    couponExpandButton_->setImage(image(isExpandCoupon_ ? "icon_arrow_up_selected" : "icon_arrow_down_selected"),
                                  UIControlStateNormal);
    couponLabel_->setText(promotionText(promotions, isExpandCoupon_));
    couponLabel_->setFrame(label);
    // The text wraps to the width, so text and width are settled first and the height measured
    // from them; unfolding three promotions thus grows the label downwards from an unchanged top.
    label.size.height = couponLabel_->sizeThatFits(CGSizeMake(label.size.width, 0)).height;
    couponLabel_->setFrame(label);
    couponLabel_->setHidden(false);
}

// Static, so that a table can ask for a height before the row has a cell. The text comes from the
// same promotionText the cell shows, so isCouponExpand must match the cell's own state or the row
// won't fit its label. A text measured at 18 gives 18 + 85 = 103; no promotions give the fixed 80.
double ShoppingCartTableViewCell_iPhone::cellHeightForData(const Value& info, bool isCouponExpand) {
    const std::vector<Value> promotions = promotionsOf(info);
    if (promotions.empty()) return kPlainRowHeight;
    const double width = screenWidth() - (promotions.size() == 1 ? 120 : 150);
    const CGSize size = KZLabel::textSizeWithText(promotionText(promotions, isCouponExpand),
                                                  StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                                  static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0, 0, 0,
                                                  width);
    return size.height + kRowBelowPromotions;
}

void ShoppingCartTableViewCell_iPhone::labelDidDraw(KZLabel& label) {
    if (&label != goodsNameLabel_.get()) return;
    // The label draws again when its size changes; the flag of an earlier drawing goes first.
    if (const auto flag = countryImageView_.lock()) flag->removeFromSuperview();
    // Tested after the old flag is removed, so a cell that passes from overseas to domestic goods
    // loses its flag.
    if (!isHaiTaoGoods_) return;
    auto flag = make<KZImageView>(&UIView::initWithFrame, CGRectMake(0, 2, 18, 12));
    flag->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    const auto address = KZLibraries::utf8StringEncoding(shoppingCartInfo_["country_image"].stringValue());
    flag->setImageWithURL(NSURL::URLWithString(address.value_or(std::string())));
    label.addSubview(flag);
    // Held weakly, as the label owns the flag once it is a subview; the next drawing finds it
    // through this reference and replaces it, so flags don't pile up.
    countryImageView_ = flag;
}

// Flags

void ShoppingCartTableViewCell_iPhone::setCellSelected(bool selected) {
    // The mark follows this call, not the tap: chooseButtonAction merely reports, and the radio's
    // picture changes when the selection is set here.
    cellSelected_ = selected;
    chooseButton_->setImage(image(selected ? "radiobox_selected" : "radiobox_default"), UIControlStateNormal);
}

void ShoppingCartTableViewCell_iPhone::setDisableSelectButton(bool disable) {
    // Frames are recomputed only when the flag changes, so repeated calls while rows are being
    // reused cost nothing.
    if (disable == disableSelectButton_) return;
    disableSelectButton_ = disable;
    chooseButton_->setHidden(disable);
    CGRect picture = goodsImageButton_->frame();
    // Hiding the radio leaves its frame alone, so its right edge still serves when it returns. The
    // picture moves between 42 and 15, and the name grows or shrinks by the same 27 points,
    // keeping its right edge clear of the price.
    picture.origin.x = disable ? kImageLeftWithoutRadio : CGRectGetMaxX(chooseButton_->frame());
    goodsImageButton_->setFrame(picture);

    const double imageRight = CGRectGetMaxX(picture);
    const CGRect name = CGRectMake(imageRight + kNameGap, picture.origin.y,
                                   contentView()->bounds().size.width - imageRight - kNameRoom, kLineHeight);
    goodsNameLabel_->setFrame(name);
    specificationButton_->setFrame(CGRectMake(name.origin.x, CGRectGetMaxY(name), name.size.width, name.size.height));
    // Comes after the specification button is placed, because lineUpStepper takes its left edge
    // from there. Passing the current top keeps the stepper's height in the row.
    lineUpStepper(minusButton_->frame().origin.y);
}

// Puts minus, quantity and plus side by side at the given top, changing origins and keeping sizes.
// The left edge is read from specificationButton_, so that button has to be in its horizontal
// place first.
void ShoppingCartTableViewCell_iPhone::lineUpStepper(double y) {
    CGRect minus = minusButton_->frame();
    minus.origin = CGPointMake(specificationButton_->frame().origin.x, y);
    minusButton_->setFrame(minus);
    CGRect quantity = quantityButton_->frame();
    quantity.origin = CGPointMake(CGRectGetMaxX(minus), y);
    quantityButton_->setFrame(quantity);
    CGRect plus = plusButton_->frame();
    plus.origin = CGPointMake(CGRectGetMaxX(quantity), y);
    plusButton_->setFrame(plus);
}

void ShoppingCartTableViewCell_iPhone::setDisableEditButton(bool disable) {
    if (disable == disableEditButton_) return;
    disableEditButton_ = disable;
    editButton_->setHidden(disable);
}

void ShoppingCartTableViewCell_iPhone::setHideEditMode(bool hide) {
    if (hide == hideEditMode_) return;
    hideEditMode_ = hide;
    editButton_->setHidden(hide);
}

void ShoppingCartTableViewCell_iPhone::setEditMode(bool editMode) {
    // Needed for more than speed: the branches below set a whole layout, and a repeated call would
    // overwrite positions with the same mode's values again.
    if (editMode == editMode_) return;
    editMode_ = editMode;
    // The name label keeps its frame while hidden, so leaving edit mode can rebuild the normal
    // layout from it.
    const CGRect name = goodsNameLabel_->frame();
    if (editMode) {
        editButton_->setTitle(NSLocalizedString("Done"), UIControlStateNormal);
        editButton_->setImage(nullptr, UIControlStateNormal);
        goodsNameLabel_->setHidden(true);
        // The stepper moves to the top of the row, into the space of the hidden name, and frees
        // the lower part for the larger specification button.
        lineUpStepper(0);

        // The quantity field is as wide as minus, so three widths match the whole stepper when the
        // plus picture has that width too: 3 * 28 = 84 with the fallback size.
        const double width = 3 * quantityButton_->frame().size.width;
        const double height = 36;
        // Aligned with the picture's bottom edge: 8 + 64 - 36 gives a top of 36.
        specificationButton_->setFrame(CGRectMake(specificationButton_->frame().origin.x,
                                                  CGRectGetMaxY(goodsImageButton_->frame()) - height, width, height));
        specificationButton_->setEnabled(true);
        specificationButton_->setImage(KZLibraries::rotate(image("icon_extension"), UIImageOrientation::Right),
                                       UIControlStateNormal);
        specificationButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"),
                                                 UIControlStateNormal);
        specificationButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -7, 0, 20));
        // The wide left inset pushes the arrow towards the button's right end, and the 20 points
        // on the title's right keep long text from running under it.
        specificationButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, width - 25, 0, 0));
        specificationButton_->setContentEdgeInsets(UIEdgeInsetsMake(0, 5, 0, 5));
    } else {
        editButton_->setTitle(std::nullopt, UIControlStateNormal);
        editButton_->setImage(image("icon_shopcar_edit"), UIControlStateNormal);
        goodsNameLabel_->setHidden(false);
        // The same offsets as in initWithStyle, so a round trip through edit mode restores the
        // layout: a name from 8 to 26 puts the specification at 28 to 46 and the stepper at 44.
        specificationButton_->setFrame(CGRectMake(name.origin.x, CGRectGetMaxY(name) + 2, name.size.width, kLineHeight));
        specificationButton_->setImage(nullptr, UIControlStateNormal);
        specificationButton_->setBackgroundImage(nullptr, UIControlStateNormal);
        specificationButton_->setTitleEdgeInsets(UIEdgeInsetsZero);
        specificationButton_->setImageEdgeInsets(UIEdgeInsetsZero);
        specificationButton_->setContentEdgeInsets(UIEdgeInsetsZero);
        specificationButton_->setEnabled(false);
        // Last, since it depends on the specification frame restored above.
        lineUpStepper(CGRectGetMaxY(specificationButton_->frame()) - 2);
    }
}

// Taps

void ShoppingCartTableViewCell_iPhone::report(
    void (ShoppingCartTableViewCell_iPhoneDelegate::*method)(ShoppingCartTableViewCell_iPhone&, const NSIndexPath&)) {
    // The shared exit for every tap. Without a delegate the tap is dropped, and a cell that was
    // given no index path reports an empty one, so a listener should be ready for that.
    const auto listener = delegate();
    if (!listener) return;
    (listener.get()->*method)(*this, indexPath_.value_or(NSIndexPath()));
}

void ShoppingCartTableViewCell_iPhone::chooseButtonAction(UIControl& /*sender*/) {
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didSelectRowAtIndexPath);
}

void ShoppingCartTableViewCell_iPhone::goodsImageButtonAction(UIControl& /*sender*/) {
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didPressImageAtIndexPath);
}

// Reached by touch in edit mode alone, as the button is disabled otherwise.
void ShoppingCartTableViewCell_iPhone::specificationButtonAction(UIControl& /*sender*/) {
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didPressSpecificationAtIndexPath);
}

// The button sends the same call whether it shows the pencil or "Done". The cell doesn't switch
// modes itself; that happens through setEditMode.
void ShoppingCartTableViewCell_iPhone::editButtonAction(UIControl& /*sender*/) {
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didPressEditAtIndexPath);
}

// Unfolding changes the row's height as well as the label, which the cell can't do alone, so the
// tap is passed on and the arrow waits for the next showPromotions.
void ShoppingCartTableViewCell_iPhone::couponExpandButtonAction(UIControl& /*sender*/) {
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didPressCouponExpandAtIndexPath);
}

// Writes through to the record the list holds, so the new quantity is there without being copied
// back. Both callers have checked that the record is a dictionary. The title is set for the
// disabled state too, to keep the two in step.
void ShoppingCartTableViewCell_iPhone::showQuantity(long long quantity) {
    Value record = shoppingCartInfo_;   // the list's own record, through a handle that may change it
    record.setObject(Value(quantity), "quantity");
    const std::string title = NSString::stringWithFormat("%ld", static_cast<NSInteger>(quantity));
    quantityButton_->setTitle(title, UIControlStateNormal);
    quantityButton_->setTitle(title, UIControlStateDisabled);
}

void ShoppingCartTableViewCell_iPhone::minusButtonAction(UIControl& /*sender*/) {
    if (!shoppingCartInfo_.isDictionary()) return;
    const long long quantity = shoppingCartInfo_["quantity"].longLongValue();
    // A refused tap changes nothing and sends no report. With a minimum of 3, a quantity of 4 goes
    // to 3 and the next tap stops here; without limits the stop is at 1.
    if (quantity < 2 || quantity <= lowerBoundOf(shoppingCartInfo_)) return;
    const long long stock = selectedSKUInfo()["sku_num"].longLongValue();
    showQuantity(quantity - 1);
    minusButton_->setImage(image(quantity - 1 < 2 ? kMinusOff : kMinusOn), UIControlStateNormal);
    // Going down relights plus only once the quantity is below stock: with stock 5, a step from 6
    // to 5 leaves its picture alone, and one from 5 to 4 lights it.
    if (quantity - 1 < stock) plusButton_->setImage(image(kPlusOn), UIControlStateNormal);
    // Reported last, so that a listener reading the record already finds the new quantity.
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didChangeQuantityAtIndexPath);
}

void ShoppingCartTableViewCell_iPhone::plusButtonAction(UIControl& /*sender*/) {
    if (!shoppingCartInfo_.isDictionary()) return;
    const long long quantity = shoppingCartInfo_["quantity"].longLongValue();
    const long long stock = selectedSKUInfo()["sku_num"].longLongValue();
    const std::optional<NSInteger> upper = upperBoundOf(shoppingCartInfo_);
    // The tighter of stock and limit decides: with stock 5 and a maximum of 3, a tap at 3 is
    // refused; without limits the quantity can climb to 5.
    if (quantity >= stock || (upper && quantity >= *upper)) return;
    showQuantity(quantity + 1);
    minusButton_->setImage(image(kMinusOn), UIControlStateNormal);
    // Judged by the quantity after the step: with stock 5, going from 4 to 5 greys the picture at
    // once, ahead of the tap that would be refused.
    plusButton_->setImage(image(quantity + 1 < stock ? kPlusOn : kPlusOff), UIControlStateNormal);
    report(&ShoppingCartTableViewCell_iPhoneDelegate::didChangeQuantityAtIndexPath);
}
