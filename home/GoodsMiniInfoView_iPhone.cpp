/*
 * Builds a small goods card in initWithFrame and then fills or empties it through setGoodsData, so
 * one card can serve many records in turn. Filling sets the picture, name and prices, arranges the
 * prices according to whether a market price exists, and sizes the corner tag to its text. Because
 * views are reused, both branches of each choice write their state in full; otherwise the previous
 * goods would show through. The offer-over mark is read while filling, and the covering button is
 * attached at the first filling.
 */
#include "home/GoodsMiniInfoView_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsRecordReading.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

using KZLibraries::bottom;
using KZLibraries::left;
using KZLibraries::right;
using KZLibraries::width;

namespace {

// Flexible width and flexible top margin.
constexpr UIViewAutoresizing kFollowsTheCard = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;

}  // namespace

void GoodsMiniInfoView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    const CGFloat cardWidth = frame.size.width;
    setBackgroundColor(UIColor::whiteColor());

    // A square as wide as the card. Below it come a 5-point gap, the 20-point name and the
    // 20-point prices, so the contents need the card's width plus 45 in height: 145 for a card 100
    // wide.
    goodsImageView_ = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(0, 0, cardWidth, cardWidth));
    goodsImageView_->setBeforeContentMode(UIViewContentMode::Center);
    goodsImageView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    // The picture absorbs changes in the card's height, while the labels' flexible top margin
    // keeps them at the bottom.
    goodsImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(goodsImageView_);

    goodsNameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(left(*goodsImageView_) + 3, bottom(*goodsImageView_) + 5,
                                                                      width(*goodsImageView_) - 6, 20));
    goodsNameLabel_->setBackgroundColor(UIColor::clearColor());
    goodsNameLabel_->setTextAlignment(NSTextAlignment::Center);
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    goodsNameLabel_->setAutoresizingMask(kFollowsTheCard);
    addSubview(goodsNameLabel_);

    // The price gets half the name's width less 3, and the market price starts 6 points later with
    // the same width. On a card 100 wide the name spans 3 to 97, the sale price 3 to 47 and the
    // market price 53 to 97, so the pair ends flush with the name.
    goodsPriceLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(left(*goodsNameLabel_), bottom(*goodsNameLabel_),
                                                                       width(*goodsNameLabel_) * 0.5 - 3, 20));
    goodsPriceLabel_->setBackgroundColor(UIColor::clearColor());
    goodsPriceLabel_->setTextAlignment(NSTextAlignment::Right);
    goodsPriceLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    goodsPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    // Fitted to the width at a scale of at least 1: the price is never drawn smaller.
    goodsPriceLabel_->setAdjustsFontSizeToFitWidth(true);
    goodsPriceLabel_->setMinimumScaleFactor(1.0);
    goodsPriceLabel_->setAutoresizingMask(kFollowsTheCard);
    addSubview(goodsPriceLabel_);

    const CGRect priceFrame = goodsPriceLabel_->frame();
    goodsOriginPriceLabel_ = make<KZLinyLabel>(
        &KZLinyLabel::initWithFrame,
        CGRectMake(right(*goodsPriceLabel_) + 6, priceFrame.origin.y, priceFrame.size.width, priceFrame.size.height));
    goodsOriginPriceLabel_->setBackgroundColor(UIColor::clearColor());
    goodsOriginPriceLabel_->setTextColor(StyleGuide_iPhone::highlightedLightTextColor());
    goodsOriginPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    goodsOriginPriceLabel_->setLinyMode(1);
    goodsOriginPriceLabel_->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    goodsOriginPriceLabel_->setTextAlignment(NSTextAlignment::Left);
    goodsOriginPriceLabel_->setAutoresizingMask(kFollowsTheCard);
    addSubview(goodsOriginPriceLabel_);

    tagsButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    tagsButton_->setFrame(CGRectMake(0, 0, 20, 20));
    tagsButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    tagsButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    tagsButton_->setTitleEdgeInsets(UIEdgeInsets{0, 10, 0, 10});
    // The tag is a button for its background and title insets; with interaction off, touches are
    // not taken by it.
    tagsButton_->setUserInteractionEnabled(false);
    tagsButton_->setHidden(true);
    addSubview(tagsButton_);

    // Joins the card with its first record.
    goodsButton_ = UIButton::buttonWithType(UIButtonType::Custom);
}

void GoodsMiniInfoView_iPhone::setGoodsData(const Value& goodsData) {
    // Compares the record alone. A changed isTimesOver_ does not count as a change here, so the
    // mark has to be in place when the record arrives.
    if (goodsData == goodsData_) return;
    goodsData_ = goodsData.copy();

    // Emptying drops the picture's address as well as the picture itself, and clears the texts and
    // the tag. The covering button, once attached, stays on the card with its action.
    if (!goodsData_) {
        goodsImageView_->setImageUrl(std::nullopt);
        goodsImageView_->setImage(nullptr);
        goodsNameLabel_->setText("");
        goodsPriceLabel_->setText("");
        goodsOriginPriceLabel_->setText("");
        goodsOriginPriceLabel_->setHidden(true);
        tagsButton_->setHidden(true);
        tagsButton_->setBackgroundImage(nullptr, UIControlStateNormal);
        return;
    }

    // Having no superview marks a button not yet attached, which covers both the one made in
    // initWithFrame and one handed in through setGoodsButton. Being added last, it lies above the
    // picture, labels and tag. Later records skip this block, so the button is set up once.
    if (goodsButton_ && !goodsButton_->superview()) {
        goodsButton_->setFrame(bounds());
        // Stretched over the card by the button: one small shade serves every card.
        static const auto shade = KZLibraries::imageWithSolidColor(UIColor::blackColor(), CGSizeMake(1, 1), 0.3);
        // The shade is the highlighted state's background, so it shows while the button is pressed
        // and the card looks plain otherwise.
        goodsButton_->setBackgroundImage(shade, UIControlStateHighlighted);
        goodsButton_->setExclusiveTouch(true);
        goodsButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(goodsButton_);
    }

    using GoodsRecordReading::textOf;
    const auto address = KZLibraries::utf8StringEncoding(textOf(goodsData_, "goods_img"));
    // With no usable address the image view is given no URL, and the placeholder picture is passed
    // in either case.
    goodsImageView_->setImageWithURL(address ? NSURL::URLWithString(*address) : std::nullopt,
                                     UIImage::imageNamed("no_picture"));
    goodsNameLabel_->setText(textOf(goodsData_, "goods_name"));

    goodsPriceLabel_->setText(PriceText::displayTextOfPrice(goodsData_["sale_price"]));
    const std::string market = PriceText::displayTextOfPrice(goodsData_["market_price"]);
    CGRect priceFrame = goodsPriceLabel_->frame();
    if (!market.empty()) {
        // The two prices meet in the middle under the name.
        goodsOriginPriceLabel_->setText(market);
        goodsOriginPriceLabel_->setHidden(false);
        goodsPriceLabel_->setTextAlignment(NSTextAlignment::Right);
        // Restores the half width, since an earlier record without a market price may have left
        // the label at full width.
        priceFrame.size.width = width(*goodsNameLabel_) * 0.5 - 3;
    } else {
        goodsOriginPriceLabel_->setText("");
        goodsOriginPriceLabel_->setHidden(true);
        goodsPriceLabel_->setTextAlignment(NSTextAlignment::Center);
        // The label shares the name's left edge, so taking the name's whole width and centring the
        // text puts a lone price in the middle under the name.
        priceFrame.size.width = width(*goodsNameLabel_);
    }
    goodsPriceLabel_->setFrame(priceFrame);

    std::string tag;
    // An offer that is over takes precedence: goods both sold out and past their time show the
    // finished text.
    if (isTimesOver_) {
        tag = NSLocalizedString("HasFinished");
    } else if (GoodsRecordReading::isSoldOut(goodsData_)) {
        tag = NSLocalizedString("HasBeenRobbed");
    }
    if (!tag.empty()) {
        tagsButton_->setTitle(tag, UIControlStateNormal);
        tagsButton_->setBackgroundImage(Addition::resizeableImageNamed("icon_molvanehome_label"), UIControlStateNormal);
        tagsButton_->setHidden(false);
    } else {
        tagsButton_->setTitle("", UIControlStateNormal);
        tagsButton_->setBackgroundImage(nullptr, UIControlStateNormal);
        tagsButton_->setHidden(true);
    }
    // The text's width rounded up plus 20, matching the title's 10-point inset on each side. A
    // text 35.2 wide gives 36 + 20 = 56, so on a card 100 wide the tag starts at 44 and ends at
    // the picture's right edge. Measuring is limited to 100 points, which keeps a long text from
    // growing the tag further.
    const CGFloat tagWidth =
        std::ceil(static_cast<float>(sizeWithFont(tag, tagsButton_->titleLabel()->font(), CGSizeMake(100, 20),
                                                  tagsButton_->titleLabel()->lineBreakMode())
                                         .width)) +
        20;
    // In the picture's bottom-right corner.
    tagsButton_->setFrame(CGRectMake(right(*goodsImageView_) - tagWidth, bottom(*goodsImageView_) - 20, tagWidth, 20));
}
