/*
 * Builds the card's fixed views once in initWithFrame and refills them for each new record in
 * setGoodsInfo. A refill sets pictures and texts, fits the label widths to the texts, and then
 * places the sale-type tag, whose position depends on the fitted price frames. The country flag
 * comes separately: the name label calls labelDidDraw, which reads the record and the overseas
 * mark that setGoodsInfo stored. initWithFrame has to run before the first record, because
 * setGoodsInfo uses the views without checking for null.
 */
#include "home/GoodsInfoView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "goods/GoodsRecordReading.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

using KZLibraries::bottom;
using KZLibraries::left;
using KZLibraries::right;
using KZLibraries::width;

namespace {

// The flag placed by labelDidDraw covers 0 to 18, so the name's first line starts 4 points after
// it.
constexpr CGFloat kOverseasIndent = 22;

// Widths measured for a label are rounded up as a single-precision value, as the cards always were.
CGFloat roundedUp(CGFloat width) { return std::ceil(static_cast<float>(width)); }

// A one-line label's text width within the box, whatever the box's height.
CGFloat fittedWidth(const UILabel& label, CGFloat maxWidth, CGFloat height) {
    // The smaller of text and limit, both rounded up: a text of 80.2 with a limit of 60 gives
    // min(81, 60) = 60. The inner max keeps a negative limit, as on a very narrow card, from
    // producing a negative width.
    return std::min(roundedUp(label.sizeThatFits(CGSizeMake(maxWidth, height)).width), roundedUp(std::max<CGFloat>(maxWidth, 0)));
}

}  // namespace

void GoodsInfoView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat cardWidth = frame.size.width;
    const CGFloat cardHeight = frame.size.height;
    setBackgroundColor(UIColor::whiteColor());

    // The picture's side follows the screen's width, not the card's: a 320-point screen gives (320
    // − 16) × 0.4 = 121.6, rounded up to 122.
    const CGFloat edge = std::ceil((screenWidth - 16) * 0.4);
    goodsImageView_ = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(8, 8, edge, edge));
    goodsImageView_->setBeforeContentMode(UIViewContentMode::Center);
    goodsImageView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    addSubview(goodsImageView_);

    // The name column starts 8 points after the picture and ends 8 points before the card's edge.
    // With a 320-point card and a 122-point picture it runs from 138 to 312, a width of 174.
    const CGFloat nameLeft = right(*goodsImageView_) + 8;
    goodsNameLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                    CGRectMake(nameLeft, goodsImageView_->frame().origin.y,
                                               cardWidth - right(*goodsImageView_) - 16, 40));
    goodsNameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    goodsNameLabel_->setTextAlignment(NSTextAlignment::Left);
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    goodsNameLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    goodsNameLabel_->setUserInteractionEnabled(false);
    // Makes the label report its drawings to labelDidDraw. The delegate is a shared pointer to
    // this view, so the view must already be owned by one when initWithFrame runs.
    goodsNameLabel_->setDelegate(sharedAs<GoodsInfoView_iPhone>());
    goodsNameLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(goodsNameLabel_);

    // A button serves as the tag because it offers a border, insets and a title in one view; with
    // interaction off it never reacts to a tap.
    tipsView_ = Addition::buttonWithTitle("", StyleGuide_iPhone::normalFontStyle(), {}, nullptr);
    tipsView_->setFrame(CGRectMake(nameLeft, bottom(*goodsNameLabel_) + 8, width(*goodsNameLabel_), 24));
    tipsView_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    tipsView_->titleLabel()->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    tipsView_->titleLabel()->setNumberOfLines(2);
    tipsView_->layer()->setBorderWidth(0.5);
    tipsView_->layer()->setBorderColor(StyleGuide_iPhone::redTextColor());
    tipsView_->layer()->setCornerRadius(3);
    tipsView_->setUserInteractionEnabled(false);
    // The 5 points on each side are the 10 that setGoodsInfo subtracts before measuring the
    // introduction and adds back to the tag's width. Change them together.
    tipsView_->setContentEdgeInsets(UIEdgeInsets{0, 5, 0, 5});
    addSubview(tipsView_);

    // The sale price takes the band from 40 to 20 points above the card's bottom, and the 16-point
    // market price follows directly below it. The flexible top margins keep both at that distance
    // from the bottom when the card's height changes.
    priceLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(nameLeft, cardHeight - 40, 100, 20));
    priceLabel_->setBackgroundColor(UIColor::clearColor());
    priceLabel_->setTextAlignment(NSTextAlignment::Left);
    priceLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    priceLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    priceLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(priceLabel_);

    marketPriceLabel_ = make<KZLinyLabel>(&KZLinyLabel::initWithFrame,
                                          CGRectMake(left(*priceLabel_), bottom(*priceLabel_), width(*priceLabel_), 16));
    marketPriceLabel_->setBackgroundColor(UIColor::clearColor());
    marketPriceLabel_->setTextColor(StyleGuide_iPhone::highlightedLightTextColor());
    marketPriceLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    marketPriceLabel_->setLinyMode(1);
    marketPriceLabel_->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    marketPriceLabel_->setTextAlignment(NSTextAlignment::Left);
    marketPriceLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(marketPriceLabel_);

    // Last, so that it takes every tap on the card.
    goodsButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    goodsButton_->setFrame(bounds());
    goodsButton_->setBackgroundColor(UIColor::clearColor());
    goodsButton_->setExclusiveTouch(true);
    goodsButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(goodsButton_);
}

void GoodsInfoView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // A value that is not a dictionary leaves the card showing its previous goods, so nil does not
    // empty it. An equal record returns here too, which avoids reloading the picture and
    // rebuilding the tag.
    if (!goodsInfo.isDictionary() || goodsInfo == goodsInfo_) return;
    // The card holds its own copy, so the comparison above and later flag drawings do not depend
    // on a record the caller may go on changing.
    goodsInfo_ = goodsInfo.copy();
    using GoodsRecordReading::textOf;

    // Stored before the name's text is set, since labelDidDraw reads it when the label draws.
    isHaiTaoGoods_ = GoodsRecordReading::isOverseasGoods(goodsInfo_);
    goodsImageView_->setImageWithURL(NSURL::URLWithString(textOf(goodsInfo_, "goods_img")),
                                     UIImage::imageNamed("no_picture"));

    goodsNameLabel_->setFirstLineHeadIndent(isHaiTaoGoods_ ? kOverseasIndent : 0);
    goodsNameLabel_->setText(textOf(goodsInfo_, "goods_name"));

    const std::string intro = textOf(goodsInfo_, "intro");
    if (!intro.empty()) {
        const CGFloat nameWidth = width(*goodsNameLabel_);
        // Measured against the name's width less the side insets, with 40 points as the tallest
        // result the tag can use.
        const CGSize measured = sizeWithFont(intro, tipsView_->titleLabel()->font(), CGSizeMake(nameWidth - 10, 40),
                                             tipsView_->titleLabel()->lineBreakMode());
        // A narrow screen has room for one line of introduction only.
        const bool wide = UIScreen::mainScreen()->bounds().size.width > 320;
        tipsView_->titleLabel()->setNumberOfLines(wide ? 2 : 1);
        CGRect frame = tipsView_->frame();
        // On a wide screen a text measuring 34 points high gets the 40-point tag and one measuring
        // 17 gets 24; at 320 points or less the height is 24 whatever was measured. Setting the
        // height each time also undoes the size left by an earlier record.
        frame.size.height = wide && measured.height > 24 ? 40 : 24;
        // The tag hugs its text: a measured width of 100.3 plus the insets is 110.3, which becomes
        // 111.
        frame.size.width = roundedUp(measured.width + 10);
        tipsView_->setFrame(frame);
        tipsView_->setTitle(intro, UIControlStateNormal);
        tipsView_->setHidden(false);
    } else {
        tipsView_->setHidden(true);
    }

    const CGFloat nameWidth = width(*goodsNameLabel_);
    const std::string price = PriceText::displayTextOfPrice(goodsInfo_["sale_price"]);
    priceLabel_->setText(price);
    CGRect priceFrame = priceLabel_->frame();
    // Fitting comes after setText because the label measures its current text. Holding back 50
    // points of the name's width leaves room beside the prices: a 174-point column allows a price
    // of at most 124.
    priceFrame.size.width = fittedWidth(*priceLabel_, nameWidth - 50, 20);
    priceLabel_->setFrame(priceFrame);
    CGRect marketFrame = marketPriceLabel_->frame();
    // Starts from the sale price's width, which stays in force when there is no market price to
    // measure.
    marketFrame.size.width = priceFrame.size.width;

    const std::string market = PriceText::displayTextOfPrice(goodsInfo_["market_price"]);
    if (!market.empty()) {
        marketPriceLabel_->setText(market);
        marketPriceLabel_->setHidden(false);
        marketFrame.size.width = fittedWidth(*marketPriceLabel_, nameWidth - 50, 16);
    } else {
        marketPriceLabel_->setHidden(true);
    }
    marketPriceLabel_->setFrame(marketFrame);

    // The tag is made anew for each record instead of being refilled, so the old one has to leave
    // the card first. Resetting the pointer keeps saleTypeView() null when the new record names
    // neither type.
    if (saleTypeView_) {
        saleTypeView_->removeFromSuperview();
        saleTypeView_.reset();
    }
    if (!textOf(goodsInfo_, "sale_type_name").empty() || !textOf(goodsInfo_, "transport_type_name").empty()) {
        saleTypeView_ = make<GoodsSaleTypeView_iPhone>(&GoodsSaleTypeView_iPhone::initWithFrame, CGRectZero);
        // The tag begins with an empty frame. Its frame is read after the sale info is set, so
        // that a size taken from the info counts in the placing below.
        saleTypeView_->setSaleInfo(goodsInfo_);
        addSubview(saleTypeView_);
        // The tag is centred on the prices actually shown. On a card 130 high the sale price spans
        // 90 to 110 and the market price 110 to 126, so the middle is 108 with both and 100 with
        // the sale price alone. A hidden market price must not shift it.
        const CGRect prices = market.empty() ? priceFrame : CGRectUnion(priceFrame, marketFrame);
        CGRect tagFrame = saleTypeView_->frame();
        tagFrame.origin = CGPointMake(CGRectGetMaxX(prices) + 10, CGRectGetMidY(prices) - tagFrame.size.height / 2);
        saleTypeView_->setFrame(tagFrame);
    }
}

void GoodsInfoView_iPhone::labelDidDraw(KZLabel& label) {
    // Drawings of another label are ignored, as are those of goods that are not from overseas.
    if (&label != goodsNameLabel_.get() || !isHaiTaoGoods_) return;
    // A drawing without a new text keeps the label's views: one flag is enough.
    if (auto previous = flagView_.lock(); previous && previous->superview().get() == &label) previous->removeFromSuperview();
    auto flag = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(0, 2, 18, 12));
    flag->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    // The address is encoded before it becomes a URL. When encoding yields nothing, the image view
    // gets no URL but is still placed.
    const auto address = KZLibraries::utf8StringEncoding(GoodsRecordReading::textOf(goodsInfo_, "country_image"));
    flag->setImageWithURL(address ? NSURL::URLWithString(*address) : std::nullopt);
    label.addSubview(flag);
    // Held weakly: the label owns the flag as its subview, and once the label drops it the lock
    // above simply finds nothing.
    flagView_ = flag;
}
