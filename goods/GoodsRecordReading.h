#pragma once

#include <string>

#include "platform/foundation/Value.h"

// How the goods cards and tiles read a goods record that came from a reply: a missing key, null or a
// container reads as the empty text, a number as its description.
namespace GoodsRecordReading {

std::string textOf(const Value& record, const char* key);
// "source" lower-cased is "ht", "hwht" or "ht_hw".
bool isOverseasGoods(const Value& record);
// "total_stock" is there and its integer value is below 1.
bool isSoldOut(const Value& record);

}  // namespace GoodsRecordReading
