/*
 * Lays out and fills one goods cell of a merchant's strip. initWithFrame creates the subviews with
 * empty frames, setGoodsData puts in texts and picture, and layoutSubviews places everything from
 * the cell's width. The text of the market price label links the last two: layoutSubviews reads it
 * to choose between one price and two, so each change of data has to ask for a new layout.
 */
#include "goods/GoodsMerchantCell_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<GoodsMerchantCell_iPhone>("GoodsMerchantCell_iPhone");

// Serves as the margin on both sides and as the gap between picture and name.
constexpr double kInset = 5;
constexpr double kLabelHeight = 20;
constexpr double kMarketGap = 3;

}  // namespace

GoodsMerchantCell_iPhone::~GoodsMerchantCell_iPhone() = default;

void GoodsMerchantCell_iPhone::initWithFrame(CGRect frame) {
    BaseCollectionViewCell_iPhone::initWithFrame(frame);
    const auto content = contentView();

    goodsImageView_ = make<KZImageView>(&UIView::initWithFrame, CGRectZero);
    goodsImageView_->setBeforeContentMode(UIViewContentMode::Center);
    goodsImageView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    // Aspect fill lets a picture that is not square run past its frame, so the excess is cut off.
    goodsImageView_->setClipsToBounds(true);
    content->addSubview(goodsImageView_);

    goodsNameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    goodsNameLabel_->setBackgroundColor(UIColor::clearColor());
    goodsNameLabel_->setTextAlignment(NSTextAlignment::Center);
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    content->addSubview(goodsNameLabel_);

    goodsPriceLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    goodsPriceLabel_->setBackgroundColor(UIColor::clearColor());
    goodsPriceLabel_->setTextAlignment(NSTextAlignment::Right);
    goodsPriceLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    goodsPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    content->addSubview(goodsPriceLabel_);

    goodsOriginPriceLabel_ = make<KZLinyLabel>(&UILabel::initWithFrame, CGRectZero);
    goodsOriginPriceLabel_->setBackgroundColor(UIColor::clearColor());
    goodsOriginPriceLabel_->setLinyMode(1);
    goodsOriginPriceLabel_->setTextColor(StyleGuide_iPhone::highlightedLightTextColor());
    goodsOriginPriceLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    goodsOriginPriceLabel_->setTextAlignment(NSTextAlignment::Left);
    content->addSubview(goodsOriginPriceLabel_);
    setNeedsLayout();
}

void GoodsMerchantCell_iPhone::setGoodsData(const Value& goodsData) {
    if (!goodsData.isArray()) return;
    BaseCollectionViewCell_iPhone::setGoodsData(goodsData);
    // The cell finds its own record in the whole list, so the index path has to be set before the
    // data: item 3 shows the fourth record. Without a path, or with a negative item, an empty
    // record is shown, which clears what a reused cell held before.
    const auto& path = indexPath();
    const Value entry = path && path->item() >= 0 ? this->goodsData().objectAtIndex(static_cast<NSUInteger>(path->item()))
                                                  : Value();

    // The address is escaped before a URL is made of it; when escaping yields nothing, an empty
    // string takes its place.
    const auto escaped = KZLibraries::utf8StringEncoding(entry["goods_img"].stringValue());
    goodsImageView_->setImageWithURL(NSURL::URLWithString(escaped.value_or(std::string())), UIImage::imageNamed("no_picture"));
    goodsNameLabel_->setText(entry["goods_name"].stringValue());
    goodsPriceLabel_->setText(PriceText::displayTextOfPrice(entry["sale_price"]));
    // The market price shows whenever there is one, also when it is not above the price.
    const std::string market = PriceText::displayTextOfPrice(entry["market_price"]);
    // Set even when empty, because layoutSubviews takes an empty text to mean there is no market
    // price.
    goodsOriginPriceLabel_->setText(market);
    goodsOriginPriceLabel_->setHidden(market.empty());
    setNeedsLayout();
}

void GoodsMerchantCell_iPhone::layoutSubviews() {
    BaseCollectionViewCell_iPhone::layoutSubviews();
    // Only the width counts; the content needs the width plus 45 in height. At 100 wide the
    // picture is 100 by 100, the name runs from 5 to 95 at y 105, and the prices stand at y 125.
    const double side = contentView()->bounds().size.width;
    goodsImageView_->setFrame(CGRectMake(0, 0, side, side));
    const CGRect name = CGRectMake(kInset, side + kInset, side - 2 * kInset, kLabelHeight);
    goodsNameLabel_->setFrame(name);

    const bool withMarket = !goodsOriginPriceLabel_->text().empty();
    // With a market price the 90 points of the name are halved: the price takes 5 to 50 and the
    // market price, after the gap of 3, 53 to 95, so both end flush with the name. Without one the
    // price gets all 90, and the other label lands out of the way, hidden by setGoodsData.
    const double priceWidth = withMarket ? name.size.width / 2 : name.size.width;
    const CGRect price = CGRectMake(name.origin.x, CGRectGetMaxY(name), priceWidth, kLabelHeight);
    goodsPriceLabel_->setFrame(price);
    goodsPriceLabel_->setTextAlignment(withMarket ? NSTextAlignment::Right : NSTextAlignment::Center);
    goodsOriginPriceLabel_->setFrame(
        CGRectMake(CGRectGetMaxX(price) + kMarketGap, price.origin.y, price.size.width - kMarketGap, kLabelHeight));
}
