#pragma once

#include "platform/uikit/NSIndexPath.h"

class OrderGoodsTableViewCell_iPhone;

// What a goods row of an order reports, with its index path. Both optional.
class OrderGoodsTableViewCell_iPhoneDelegate {
public:
    virtual ~OrderGoodsTableViewCell_iPhoneDelegate() = default;

    // The picture, once its owner lets it take touches.
    virtual void didPressImageAtIndexPath(OrderGoodsTableViewCell_iPhone& /*cell*/, const NSIndexPath& /*indexPath*/) {}
    virtual void didPressRefundAtIndexPath(OrderGoodsTableViewCell_iPhone& /*cell*/, const NSIndexPath& /*indexPath*/) {}
};
