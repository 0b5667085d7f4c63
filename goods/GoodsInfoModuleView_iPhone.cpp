/*
 * Builds the labels of a goods name row and stacks them from the name downwards. Setting the goods
 * only stores them: a subclass then writes and sizes the name label and calls
 * setupGoodsInfoContent, which places the selling point, the price, the market price and the
 * discount, each from the frame of the one before. The height method adds up the selling point,
 * price line and gaps from the record alone and leaves the name to the subclass. Changes to gaps
 * or widths therefore have to be made in both the layout and the height method.
 */
#include "goods/GoodsInfoModuleView_iPhone.h"

#include <cmath>
#include <limits>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Large enough that text measured against it never wraps or runs out of height.
constexpr double kUnbounded = std::numeric_limits<double>::max();
constexpr double kGap = 14;
constexpr double kPriceLine = 51;

// Moves the view vertically only; its left edge and size stay.
void setTop(const std::shared_ptr<UIView>& view, double top) {
    CGRect frame = view->frame();
    frame.origin.y = top;
    view->setFrame(frame);
}

}  // namespace

// Widths come from the screen and not from the view's frame, so the static height method can use
// the same ones without a view.
double GoodsInfoModuleView_iPhone::screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

std::string GoodsInfoModuleView_iPhone::limitText(NSInteger limit) {
    return NSString::stringWithFormat(NSLocalizedString("GoodsDetailLimitBuyTips"), limit);
}

// Each frame is derived from the previous label's, so the labels must be made in this order. The
// name ends at 14 + 44 = 58, the price starts 14 under the nearly flat selling point at about 72,
// the market price is at 15 + 70 + 5 = 90 and the discount at 90 + 60 + 10 = 160. These places are
// provisional until there are goods.
void GoodsInfoModuleView_iPhone::initWithFrame(CGRect frame) {
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    const double width = screenWidth();

    goodsNameLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(10, 14, width - 30, 44));
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    goodsNameLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    goodsNameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    // With interaction off, a touch on the name goes to the view beneath it.
    goodsNameLabel_->setUserInteractionEnabled(false);
    // This is how labelDidDraw reaches the row. The view owns the label, so the way back is weak,
    // or the two would keep each other alive. It needs a view already held by a shared_ptr, as
    // make() provides.
    goodsNameLabel_->setDelegate(std::weak_ptr<KZLabelDelegate>(sharedAs<GoodsInfoModuleView_iPhone>()));
    addSubview(goodsNameLabel_);

    const CGRect name = goodsNameLabel_->frame();
    recommendLabel_ =
        make<KZLabel>(&UIView::initWithFrame, CGRectMake(name.origin.x, CGRectGetMaxY(name), width - 20, 0.01));
    recommendLabel_->setNormalBackgroundColor(UIColor::clearColor());
    recommendLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    recommendLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    recommendLabel_->setLineSpace(3);
    recommendLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    recommendLabel_->setUserInteractionEnabled(false);
    addSubview(recommendLabel_);

    const CGRect recommend = recommendLabel_->frame();
    goodsPriceLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                     CGRectMake(recommend.origin.x + 5, CGRectGetMaxY(recommend) + kGap, 70, 23));
    goodsPriceLabel_->setNormalBackgroundColor(UIColor::clearColor());
    goodsPriceLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    goodsPriceLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    addSubview(goodsPriceLabel_);

    const CGRect price = goodsPriceLabel_->frame();
    goodsOriginPriceLabel_ = make<KZLinyLabel>(
        &UILabel::initWithFrame, CGRectMake(CGRectGetMaxX(price) + 5, price.origin.y, 60, price.size.height));
    goodsOriginPriceLabel_->setBackgroundColor(UIColor::clearColor());
    goodsOriginPriceLabel_->setTextColor(StyleGuide_iPhone::highlightedLightTextColor());
    goodsOriginPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    goodsOriginPriceLabel_->setLinyMode(1);
    goodsOriginPriceLabel_->setTextAlignment(NSTextAlignment::Left);
    addSubview(goodsOriginPriceLabel_);

    const CGRect origin = goodsOriginPriceLabel_->frame();
    goodsDiscountLabel_ = make<KZLabel>(
        &UIView::initWithFrame, CGRectMake(CGRectGetMaxX(origin) + 10, origin.origin.y, 60, origin.size.height));
    goodsDiscountLabel_->setNormalBackgroundColor(KZLibraries::colorWithHex(0xFF6666));
    goodsDiscountLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    goodsDiscountLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    goodsDiscountLabel_->setTextAlignment(NSTextAlignment::Center);
    goodsDiscountLabel_->setTextVerticalAlignment(1);
    // Hidden until setupGoodsInfoContent finds a discount to tell.
    goodsDiscountLabel_->setHidden(true);
    addSubview(goodsDiscountLabel_);
}

void GoodsInfoModuleView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // The view keeps its own dictionary, so keys the caller sets later do not show up here.
    // Anything but a dictionary counts as an empty one.
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
}

// Gives an empty dictionary where there is no SKU, so callers can look up prices without checking
// first.
Value GoodsInfoModuleView_iPhone::skuInfo() const {
    const Value sku = goodsInfo_["sku_info"];
    return sku.isDictionary() ? sku : Value::dictionary();
}

// Call it after the name label has its text and final frame, and again whenever that frame
// changes, because every position below is counted from the name's bottom edge.
void GoodsInfoModuleView_iPhone::setupGoodsInfoContent() {
    // The selling point, under the name.
    const std::string salepoint = goodsInfo_["salepoint"].stringValue();
    recommendLabel_->setText(salepoint);
    // Without a selling point the label sits directly under the name; the gap is added only when
    // there is text. A name ending at 54.4 gives a top of 55 without text and of 69 with it.
    setTop(recommendLabel_, std::ceil(CGRectGetMaxY(goodsNameLabel_->frame())));
    if (!salepoint.empty()) {
        CGRect frame = recommendLabel_->frame();
        // The label is the screen's width less 20, and 10 more come off for measuring. That makes
        // the screen's width less 30, the width cellHeightWithGoodsInfo measures with.
        frame.size.height =
            std::ceil(recommendLabel_->sizeThatFits(CGSizeMake(frame.size.width - 10, kUnbounded)).height);
        frame.origin.y = std::ceil(CGRectGetMaxY(goodsNameLabel_->frame()) + kGap);
        recommendLabel_->setFrame(frame);
    }

    // The price as wide as its text on one line, under the selling point.
    const Value sku = skuInfo();
    const Value salePrice = sku["sale_price"];
    const Value marketPrice = sku["market_price"];
    // The text is set before the width is measured from it, and the market price then starts 5
    // behind the resulting right edge.
    goodsPriceLabel_->setText(PriceText::displayTextOfPrice(salePrice));
    CGRect price = goodsPriceLabel_->frame();
    price.origin.y = std::ceil(CGRectGetMaxY(recommendLabel_->frame()) + kGap);
    price.size.width = KZLabel::textSizeWithText(goodsPriceLabel_->text(), goodsPriceLabel_->font(), {}, 0,
                                                 goodsPriceLabel_->lineBreakMode(), 0, 0, 0, 0, kUnbounded)
                           .width;
    goodsPriceLabel_->setFrame(price);

    // The market price beside it.
    goodsOriginPriceLabel_->setText(PriceText::displayTextOfPrice(marketPrice));
    CGRect origin = goodsOriginPriceLabel_->frame();
    origin.size.width = std::ceil(goodsOriginPriceLabel_->sizeThatFits(CGSizeZero).width);
    origin.origin.x = CGRectGetMaxX(price) + 5;
    origin.origin.y = price.origin.y;
    goodsOriginPriceLabel_->setFrame(origin);

    // The discount, in tenths of the market price, only where the market price is worth showing.
    if (const auto discount = PriceText::discountText(salePrice, marketPrice)) {
        // The number and its suffix are joined here, the suffix coming from the localized strings.
        goodsDiscountLabel_->setText(NSString::stringWithFormat("%@%@", *discount, NSLocalizedString("Dis.")));
        goodsDiscountLabel_->setHidden(false);
        goodsOriginPriceLabel_->setHidden(false);
    } else {
        // The market price and the discount show or hide together.
        goodsDiscountLabel_->setHidden(true);
        goodsOriginPriceLabel_->setHidden(true);
    }
    // Placed even when hidden, since a subclass may line up its own badge with this frame. It is 2
    // lower and 4 shorter than the market price, which centres it: beside a label 23 high at 72 it
    // is 19 high at 74. Its width stays as first made.
    CGRect discount = goodsDiscountLabel_->frame();
    discount.origin.x = CGRectGetMaxX(origin) + 10;
    discount.origin.y = origin.origin.y + 2;
    discount.size.height = origin.size.height - 4;
    goodsDiscountLabel_->setFrame(discount);
}

// Zero for other types. For "goodsName", a selling point needing 17.3 gives 18 + 14 = 32, a SKU
// adds 51 and the closing gap 14, in all 97. With neither selling point nor SKU only the 14
// remain.
double GoodsInfoModuleView_iPhone::cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type) {
    if (type != "goodsName") return 0;
    double height = 0;
    const std::string salepoint = goodsInfo["salepoint"].stringValue();
    if (!salepoint.empty()) {
        // Font, wrapping and width follow the selling point label; if one changes there, it has to
        // change here as well.
        const double needed = KZLabel::textSizeWithText(salepoint, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                                        static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0,
                                                        0, 0, screenWidth() - 30)
                                  .height;
        height += std::ceil(std::ceil(needed) + kGap);
    }
    const Value sku = goodsInfo["sku_info"];
    // A missing SKU and an explicit null both leave the price line out.
    if (sku && !sku.isNull()) height += kPriceLine;
    return height + kGap;
}
