/*
 * Supplies goods modules with card records and turns taps into links. takeGoodsList stores the
 * list, goodsInfoFromWithIndex converts one entry through goodsCardRecord, and the tap actions go
 * back from the sender's card to the entry by tag. The list in dataSource is the shared state, so
 * a card's tag must be the index of its goods in that list. Ids are read from the list at the time
 * of the tap, not when the card was filled.
 */
#include "home/GoodsModuleView_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/MoneyAmount.h"
#include "common/WebViewController_iPhone.h"
#include "home/ModuleViewClass.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIControl.h"

namespace {

[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<GoodsModuleView_iPhone>("GoodsModuleView_iPhone");

// Goods keys copied onto the card record as they stand, with the card's name for each.
constexpr std::pair<const char*, const char*> kCopiedKeys[] = {
    {"goods_id", "goods_id"},
    {"source", "source"},
    {"goods_stock", "total_stock"},
    {"goods_name", "goods_name"},
    {"goods_img_url", "goods_img"},
    {"intro", "intro"},
    {"country_image", "country_image"},
    {"sale_type_name", "sale_type_name"},
    {"transport_type_name", "transport_type_name"},
};

// An id of 0 or less, such as one read from a record without a usable id, opens nothing. The cast
// matches the %ld in both formats.
void openSpecialLink(const char* format, NSInteger goodsId) {
    if (goodsId <= 0) return;
    const std::string link = NSString::stringWithFormat(format, static_cast<long>(goodsId));
    // The router knows the download page and opens the native screen; the answer is of no use here.
    WebViewController_iPhone::shouldStartLoadWithRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(link)));
}

}  // namespace

void GoodsModuleView_iPhone::initWithFrame(CGRect frame) {
    ModuleView_iPhone::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
}

// The base class shows no rows of its own. These functions are static, so a subclass declares its
// own versions to replace them and does not override them.
NSUInteger GoodsModuleView_iPhone::moduleRowCountForData(const Value&) { return 0; }

double GoodsModuleView_iPhone::moduleHeightForData(const Value&, NSUInteger) { return 0.01; }

std::optional<std::string> GoodsModuleView_iPhone::priceText(const Value& price) {
    // Text passes through untouched, so "12.50" stays as it is while the number 12.50 becomes
    // "12.5".
    if (price.isString()) return price.stringValue();
    if (!price.isNumber()) return std::nullopt;
    // Exact cents: a float would lose them on large prices (16777217.5 has no float of its own).
    return KZLibraries::stringByTrimZeroDecimal(MoneyAmount::fromValue(price).roundedToCents().centsText());
}

Value GoodsModuleView_iPhone::goodsCardRecord(const Value& goods) {
    Value card = Value::mutableDictionary();
    if (!goods.isDictionary()) return card;
    for (const auto& [from, to] : kCopiedKeys) {
        // Keys without a value are left off the card, not stored as empty entries.
        if (const Value value = goods[from]) card.setObject(value, to);
    }
    const auto sale = priceText(goods["goods_sale_price"]);
    if (sale) card.setObject(*sale, "sale_price");
    const Value market = goods["goods_market_price"];
    // A market price given as text is copied without comparison. A number is compared with the
    // sale price as finished text, so 99.001 against a sale price of 99 rounds to the same "99"
    // and is left out. Without a sale price there is nothing to compare and it is kept.
    if (market.isString()) {
        card.setObject(market, "market_price");
    } else if (const auto marketText = priceText(market); marketText && (!sale || *marketText != *sale)) {
        card.setObject(*marketText, "market_price");
    }
    return card;
}

Value GoodsModuleView_iPhone::goodsInfoFromWithIndex(NSUInteger index) const {
    if (index >= goodsCount()) return Value();
    return goodsCardRecord(dataSource()[index]);
}

void GoodsModuleView_iPhone::showGoodsDetailWithGoodsId(NSInteger goodsId) {
    openSpecialLink("downloadPage/view/download.html?type=good&goods_id=%ld", goodsId);
}

void GoodsModuleView_iPhone::addShoppingCartWithGoodsId(NSInteger goodsId) {
    openSpecialLink("downloadPage/view/download.html?type=add_cart&goods_id=%ld", goodsId);
}

// The control must sit directly on the card, as the tag is read from its immediate superview. With
// three goods, tags 0 to 2 give an id; 3 or −1 gives nothing and the tap is dropped.
std::optional<NSInteger> GoodsModuleView_iPhone::goodsIdOfSender(const UIControl& sender) const {
    const auto card = sender.superview();
    if (!card || card->tag() < 0 || static_cast<NSUInteger>(card->tag()) >= goodsCount()) return std::nullopt;
    return dataSource()[static_cast<NSUInteger>(card->tag())]["goods_id"].integerValue();
}

void GoodsModuleView_iPhone::goodsButtonAction(UIControl& sender) {
    if (const auto goodsId = goodsIdOfSender(sender)) showGoodsDetailWithGoodsId(*goodsId);
}

void GoodsModuleView_iPhone::cartButtonAction(UIControl& sender) {
    if (const auto goodsId = goodsIdOfSender(sender)) addShoppingCartWithGoodsId(*goodsId);
}

// A value that is not an array clears the earlier list, after which goodsCount is 0 and both index
// lookups return nothing.
void GoodsModuleView_iPhone::takeGoodsList(const Value& list) { setDataSource(list.isArray() ? list.copy() : Value()); }

NSUInteger GoodsModuleView_iPhone::goodsCount() const { return dataSource().isArray() ? dataSource().count() : 0; }
