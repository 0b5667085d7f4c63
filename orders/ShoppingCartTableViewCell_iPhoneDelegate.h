#pragma once

#include "platform/uikit/NSIndexPath.h"

class ShoppingCartTableViewCell_iPhone;

// What a cart row reports to the list that owns it, each with the row's index path. All optional.
class ShoppingCartTableViewCell_iPhoneDelegate {
public:
    virtual ~ShoppingCartTableViewCell_iPhoneDelegate() = default;

    // The stepper has already written the new "quantity" into the row's record.
    virtual void didChangeQuantityAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                              const NSIndexPath& /*indexPath*/) {}
    // The radio was tapped; choosing is the list's business.
    virtual void didSelectRowAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                         const NSIndexPath& /*indexPath*/) {}
    // The picture takes no touches, so the row never sends this one: a tap there reaches the list as
    // a tap on the row.
    virtual void didPressImageAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                          const NSIndexPath& /*indexPath*/) {}
    // The specification, which takes taps only in edit mode.
    virtual void didPressSpecificationAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                                  const NSIndexPath& /*indexPath*/) {}
    virtual void didPressEditAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                         const NSIndexPath& /*indexPath*/) {}
    virtual void didPressCouponExpandAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                                 const NSIndexPath& /*indexPath*/) {}
};
