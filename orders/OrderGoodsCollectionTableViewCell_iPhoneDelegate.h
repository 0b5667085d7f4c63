#pragma once

#include "platform/uikit/NSIndexPath.h"

class OrderGoodsCollectionTableViewCell_iPhone;

// What the collection row of an order reports, with its index path. Optional.
class OrderGoodsCollectionTableViewCell_iPhoneDelegate {
public:
    virtual ~OrderGoodsCollectionTableViewCell_iPhoneDelegate() = default;

    virtual void didPressImageAtIndexPath(OrderGoodsCollectionTableViewCell_iPhone& /*cell*/,
                                          const NSIndexPath& /*indexPath*/) {}
};
