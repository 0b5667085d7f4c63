#include "goods/GoodsRecordReading.h"

#include "platform/foundation/NSString.h"

namespace GoodsRecordReading {

std::string textOf(const Value& record, const char* key) { return record[key].stringValue(); }

bool isOverseasGoods(const Value& record) {
    const std::string source = NSString::lowercaseString(textOf(record, "source"));
    return source == "ht" || source == "hwht" || source == "ht_hw";
}

bool isSoldOut(const Value& record) {
    const Value stock = record["total_stock"];
    // A null stock says nothing about the stock, as a missing one does.
    return stock && !stock.isNull() && stock.integerValue() < 1;
}

}  // namespace GoodsRecordReading
