/*
 * Builds a sideways strip of goods tiles inside a table row. setGoodsData is the centre: it
 * compares the new records with the kept ones, throws away the old tiles, and makes one tile and
 * one button per record. Each record passes through tileRecord, which renames its fields to those
 * the tile reads and turns prices into text. Tiles and buttons carry the record's position as
 * their tag, and goodsButtonAction uses that tag to find the touched record and build its link.
 */
#include "goods/ScrollGoodsInfoTableViewCell_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/MoneyAmount.h"
#include "common/WebViewController_iPhone.h"
#include "home/GoodsMiniInfoView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Runs during static initialisation, so the cell class is registered under its name without any
// call from elsewhere; nothing reads the constant itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<ScrollGoodsInfoTableViewCell_iPhone>("ScrollGoodsInfoTableViewCell_iPhone");

// A price as the tile shows it: a text as it came, a number to the cent without trailing zero decimals.
std::string priceText(const Value& price) {
    if (price.isString()) return price.stringValue();
    return KZLibraries::stringByTrimZeroDecimal(MoneyAmount::fromValue(price).centsText());
}

}  // namespace

void ScrollGoodsInfoTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, contentView()->bounds());
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // On iOS a tap on the status bar scrolls to the top only when one scroll view on screen
    // accepts it, so the strip gives way to the table around it.
    scrollView_->setScrollsToTop(false);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(scrollView_);
}

void ScrollGoodsInfoTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    scrollView_->setFrame(contentView()->bounds());
}

Value ScrollGoodsInfoTableViewCell_iPhone::tileRecord(const Value& goods, bool showNoStockTip) {
    Value tile = Value::mutableDictionary();
    // These two keys are left out of the tile's record when the goods lacks them; the fields set
    // further down are written without such a test.
    for (const char* key : {"goods_id", "source"}) {
        if (const Value value = goods[key]) tile.setObject(value, key);
    }
    // Without the tip the tile gets no stock figure at all, so it has nothing from which to mark
    // the goods as sold out.
    if (showNoStockTip) tile.setObject(goods["goods_stock"], "total_stock");
    tile.setObject(goods["goods_name"], "goods_name");
    tile.setObject(goods["goods_img_url"], "goods_img");
    tile.setObject(goods["intro"], "intro");
    const std::string sale = priceText(goods["goods_sale_price"]);
    tile.setObject(Value(sale), "sale_price");
    const Value market = goods["goods_market_price"];
    const std::string marketText = priceText(market);
    // A number of the sale price's amount is no offer worth striking through.
    if (market.isString() || marketText != sale) tile.setObject(Value(marketText), "market_price");
    return tile;
}

void ScrollGoodsInfoTableViewCell_iPhone::setGoodsData(const Value& goodsData) {
    // showNoStockTip_ is not part of this comparison, so changing it afterwards does not rebuild
    // tiles for equal goods.
    if (goodsData.isIdenticalTo(goodsData_) || goodsData == goodsData_) return;
    goodsData_ = goodsData.copy();
    for (const auto& tile : tiles_) tile->removeFromSuperview();
    tiles_.clear();

    // Anything but an array counts as no goods and leaves an empty strip.
    const NSUInteger count = goodsData_.isArray() ? goodsData_.count() : 0;
    // The cell owns the tiles and their buttons, so a strong pointer in the handler would close a
    // cycle and keep the cell alive.
    const std::weak_ptr<ScrollGoodsInfoTableViewCell_iPhone> weakSelf = sharedAs<ScrollGoodsInfoTableViewCell_iPhone>();
    for (NSUInteger i = 0; i < count; ++i) {
        // Tile 2 starts at 16 + 88 * 2 = 192 and ends at 272, with 8 points between neighbours.
        auto tile = make<GoodsMiniInfoView_iPhone>(
            &GoodsMiniInfoView_iPhone::initWithFrame,
            CGRectMake(kTileLeft + kTileStep * static_cast<CGFloat>(i), 0, kTileWidth, kTileHeight));
        tile->setTag(static_cast<NSInteger>(i));
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTag(static_cast<NSInteger>(i));
        button->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->goodsButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        tile->setGoodsButton(button);
        tile->setGoodsData(tileRecord(goodsData_[i], showNoStockTip_));
        scrollView_->addSubview(tile);
        tiles_.push_back(std::move(tile));
    }
    // Three tiles give 88 * 3 + 24 = 288, which leaves 16 points after the last one, the same as
    // before the first. The height of 0 keeps the strip from scrolling vertically.
    scrollView_->setContentSize(CGSizeMake(kTileStep * static_cast<CGFloat>(count) + kTrailingRoom, 0));
}

void ScrollGoodsInfoTableViewCell_iPhone::goodsButtonAction(UIControl& sender) {
    // A negative tag is raised to 0 before the unsigned cast, which would otherwise turn it into a
    // huge index.
    const Value goods = goodsData_[static_cast<NSUInteger>(std::max<NSInteger>(sender.tag(), 0))];
    if (!goods) return;
    const std::string link = NSString::stringWithFormat("downloadPage/view/download.html?type=good&goods_id=%ld",
                                                        static_cast<long>(goods["goods_id"].integerValue()));
    WebViewController_iPhone::shouldStartLoadWithRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(link)));
}
