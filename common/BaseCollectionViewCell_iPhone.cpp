/*
 * Registers the tile class by name during static initialisation and keeps a separate copy of the
 * records array, with nil standing for non-array input.
 */
#include "common/BaseCollectionViewCell_iPhone.h"

#include "platform/foundation/Class.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<BaseCollectionViewCell_iPhone>("BaseCollectionViewCell_iPhone");

}  // namespace

BaseCollectionViewCell_iPhone::~BaseCollectionViewCell_iPhone() = default;

void BaseCollectionViewCell_iPhone::setGoodsData(const Value& goodsData) {
    goodsData_ = goodsData.isArray() ? goodsData.mutableCopy() : Value();
}
