/*
 * Builds one goods tile and refills it from a goods record. initWithFrame creates the lasting
 * views once, stacked downward from the picture; setGoodsData then restates their content and
 * places what depends on it: the price width, the sale-type tag and the offsets of price and cart
 * button. The name label reports its drawing to labelDidDraw, which reads the overseas state and
 * the country image that setGoodsData left in the members. A record equal to the held one returns
 * early and touches no view.
 */
#include "goods/GoodsBlockInfoView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsRecordReading.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

using KZLibraries::bottom;
using KZLibraries::height;
using KZLibraries::left;
using KZLibraries::right;
using KZLibraries::width;

namespace {

constexpr CGFloat kOverseasIndent = 22;
// Used up as 8 + 34 for the name, 5 + 14 for the price and 3 + 14 for the market price, 78 in all,
// which leaves 7 under the last line. A changed height or gap below has to be balanced here.
constexpr CGFloat kBelowPicture = 85;   // name, prices and margins under the picture

// The pressed look: black at 0.3 over the whole tile. A button stretches its background over its
// bounds, so one small picture serves every tile instead of a tile-sized bitmap each.
const std::shared_ptr<UIImage>& pressedShade() {
    static const auto shade = KZLibraries::imageWithSolidColor(UIColor::blackColor(), CGSizeMake(1, 1), 0.3);
    return shade;
}

}  // namespace

void GoodsBlockInfoView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);

    goodsImageView_ = make<KZImageView>(&KZImageView::initWithFrame,
                                        CGRectMake(0, 0, frame.size.width, frame.size.height - kBelowPicture));
    goodsImageView_->setBeforeContentMode(UIViewContentMode::Center);
    goodsImageView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    // The picture grows in both directions while the labels have a flexible top margin: when the
    // tile is resized, extra height goes to the picture and the texts keep their distance from the
    // bottom.
    goodsImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(goodsImageView_);

    goodsNameLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                    CGRectMake(8, bottom(*goodsImageView_) + 8, width(*goodsImageView_) - 16, 34));
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    goodsNameLabel_->setTextAlignment(NSTextAlignment::Left);
    goodsNameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    goodsNameLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    goodsNameLabel_->setUserInteractionEnabled(false);
    goodsNameLabel_->setDelegate(sharedAs<GoodsBlockInfoView_iPhone>());
    goodsNameLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    addSubview(goodsNameLabel_);

    const CGRect priceFrame =
        CGRectMake(left(*goodsNameLabel_), bottom(*goodsNameLabel_) + 5, width(*goodsNameLabel_) - 30, 14);
    priceLabel_ = make<UILabel>(&UILabel::initWithFrame, priceFrame);
    priceLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    priceLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    priceLabel_->setTextAlignment(NSTextAlignment::Left);
    priceLabel_->setAdjustsFontSizeToFitWidth(true);
    priceLabel_->setMinimumScaleFactor(5.0 / 6.0);
    priceLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(priceLabel_);

    marketPriceLabel_ = make<KZLinyLabel>(&KZLinyLabel::initWithFrame,
                                          CGRectOffset(priceFrame, 0, priceFrame.size.height + 3));
    marketPriceLabel_->setTextColor(StyleGuide_iPhone::highlightedLightTextColor());
    marketPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    marketPriceLabel_->setTextAlignment(NSTextAlignment::Left);
    marketPriceLabel_->setLinyMode(1);
    marketPriceLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(marketPriceLabel_);

    goodsButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    goodsButton_->setFrame(bounds());
    goodsButton_->setExclusiveTouch(true);
    goodsButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The whole tile darkens while pressed.
    goodsButton_->setBackgroundImage(pressedShade(), UIControlStateHighlighted);
    // Added after the picture and the labels, so it lies in front of them and receives the
    // touches; the cart button comes later still and so keeps its own corner.
    addSubview(goodsButton_);

    operationButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    operationButton_->setFrame(CGRectMake(right(*goodsImageView_) - 41, bottom(*priceLabel_) - 8, 36, 36));
    operationButton_->setImage(UIImage::imageNamed("icon_commodity_shopcar"), UIControlStateNormal);
    operationButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateDisabled);
    operationButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
    operationButton_->setExclusiveTouch(true);
    operationButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    addSubview(operationButton_);
}

void GoodsBlockInfoView_iPhone::setGoodsData(const Value& goodsData) {
    // showNoStockTip_ is read only past this check, so changing it shows nothing until a different
    // record arrives; set it before the record.
    if (goodsData == goodsData_) return;
    // Held as a copy, so that a record its owner changes afterwards still compares as different
    // when it is set again.
    goodsData_ = goodsData.copy();
    using GoodsRecordReading::textOf;
    // Frames are measured and set at the base positions; the balance is put back on top of them at the end.
    priceLabel_->setTransform(CGAffineTransformIdentity);
    operationButton_->setTransform(CGAffineTransformIdentity);

    goodsImageView_->setImageWithURL(NSURL::URLWithString(textOf(goodsData_, "goods_img")),
                                     UIImage::imageNamed("no_picture"));

    // Set before the text, because labelDidDraw consults it when the name is drawn. The indent of
    // 22 leaves 4 points after the 18-point flag, and 0 clears it on a tile that showed overseas
    // goods before.
    isHaiTaoGoods_ = GoodsRecordReading::isOverseasGoods(goodsData_);
    goodsNameLabel_->setFirstLineHeadIndent(isHaiTaoGoods_ ? kOverseasIndent : 0);
    goodsNameLabel_->setText(textOf(goodsData_, "goods_name"));

    const Value salePrice = goodsData_["sale_price"];
    const std::string price = PriceText::displayTextOfPrice(salePrice);
    priceLabel_->setText(price);
    CGRect priceFrame = priceLabel_->frame();
    // The text's own width within the room beside the cart button; a single line, whatever the
    // label's height.
    const CGFloat room = std::max<CGFloat>(width(*goodsNameLabel_) - 30, 0);
    // Rounded up so that a fraction of a point does not cut the text: with a room of 104, a text
    // of 41.3 gives 42 and one of 120 gives 104. The tag below starts from this width.
    priceFrame.size.width =
        std::min(std::ceil(priceLabel_->sizeThatFits(CGSizeMake(room, priceFrame.size.height)).width), room);
    priceLabel_->setFrame(priceFrame);

    // Compared as amounts: as texts "￥9" would pass for more than "￥10".
    const Value marketPrice = goodsData_["market_price"];
    const bool showsMarket = PriceText::showsMarketPrice(salePrice, marketPrice);
    marketPriceLabel_->setText(showsMarket ? PriceText::displayTextOfPrice(marketPrice) : "");
    marketPriceLabel_->setHidden(!showsMarket);

    // Both branches restate image, caption and enabled state, since a reused tile may come from
    // the other one. The caption belongs to the disabled state, so it is the disabling that makes
    // it appear.
    if (GoodsRecordReading::isSoldOut(goodsData_) && showNoStockTip_) {
        operationButton_->setImage(nullptr, UIControlStateNormal);
        operationButton_->setTitle(NSBundle::mainBundle()->localizedStringForKey("HasBeenRobbed", std::string()),
                                   UIControlStateDisabled);
        operationButton_->setEnabled(false);
    } else {
        operationButton_->setImage(UIImage::imageNamed("icon_commodity_shopcar"), UIControlStateNormal);
        operationButton_->setTitle(std::nullopt, UIControlStateDisabled);
        operationButton_->setEnabled(true);
    }

    // The tag is made anew for a new record instead of being refilled; the pointer stays null when
    // both names are empty, and the balance at the end tests for that.
    if (saleTypeView_) {
        saleTypeView_->removeFromSuperview();
        saleTypeView_.reset();
    }
    if (!textOf(goodsData_, "sale_type_name").empty() || !textOf(goodsData_, "transport_type_name").empty()) {
        saleTypeView_ = make<GoodsSaleTypeView_iPhone>(&GoodsSaleTypeView_iPhone::initWithFrame, CGRectZero);
        saleTypeView_->setSaleInfo(goodsData_);
        // Index 0 puts the tag behind the other subviews, so the tile's button still gets the
        // touches over it.
        insertSubview(saleTypeView_, 0);
        CGRect tagFrame = saleTypeView_->frame();
        tagFrame.origin = CGPointMake(CGRectGetMaxX(priceFrame) + 10, priceFrame.origin.y);
        // Never past the picture's edge, even if that means lying over the price.
        const CGFloat rightmost = right(*goodsImageView_) - 8;
        // With the picture ending at 150 the limit is 142: a tag 60 wide starting at 100 would end
        // at 160 and moves back to 82.
        if (CGRectGetMaxX(tagFrame) > rightmost) tagFrame.origin.x = rightmost - tagFrame.size.width;
        saleTypeView_->setFrame(tagFrame);
    }

    // Alone, the price sits lower and the cart button rises to meet it.
    if (!saleTypeView_ && !showsMarket) {
        // For the 14-point label the price moves down by 10 (7 + 3) and the button up by 7.
        // Translations leave the base positions alone, so the identity set at the next record
        // undoes them.
        const CGFloat priceHeight = height(*priceLabel_);
        priceLabel_->setTransform(CGAffineTransformMakeTranslation(0, priceHeight / 2 + 3));
        operationButton_->setTransform(CGAffineTransformMakeTranslation(0, -priceHeight / 2));
    }
}

void GoodsBlockInfoView_iPhone::labelDidDraw(KZLabel& label) {
    if (&label != goodsNameLabel_.get() || !isHaiTaoGoods_) return;
    // A drawing without a new text keeps the label's views: one flag is enough.
    if (auto previous = flagView_.lock(); previous && previous->superview().get() == &label) previous->removeFromSuperview();
    auto flag = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(0, 2, 18, 12));
    flag->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    flag->setImageWithURL(NSURL::URLWithString(GoodsRecordReading::textOf(goodsData_, "country_image")));
    label.addSubview(flag);
    // Held weakly: the label owns the flag as its subview, and once it has let the flag go there
    // is nothing left to remove.
    flagView_ = flag;
}
