#include "goods/GoodsDetailModuleView_iPhone.h"

#include "platform/foundation/NSString.h"

double GoodsDetailModuleView_iPhone::cellHeightWithGoodsInfo(const Value&, const std::string&) { return 40; }

NSInteger GoodsDetailModuleView_iPhone::goodsSource(const Value& source) {
    const std::string text = source.isString() ? source.stringValue() : std::string();
    const std::string lower = NSString::lowercaseString(text);
    if (lower == "hwht" || lower == "ht_hw") return 1;
    if (lower == "ht") return 2;
    if (lower == "store") return 3;
    // Merchant goods are told by the exact spelling: "BBC" is not one of them.
    if (text == "bbc") return 5;
    return 4;
}

void GoodsDetailModuleView_iPhone::delegateWithSelector(std::string_view, const Sender&) {}
