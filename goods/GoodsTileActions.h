#pragma once

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class UIViewController;

// What a goods tile of the lists does: the tile opens its goods' detail on the screen's stack, its cart
// button the size sheet over the tab shell. Main thread only.
namespace GoodsTileActions {

// Nothing for a goods without an id: the detail would wait for ever for a goods it cannot ask for.
void openGoodsDetail(UIViewController& from, const Value& goodsData);
// Nothing for a position past the list (a tile of a list since replaced) or a goods without an id.
void showAddToCartSheet(UIViewController& from, const Value& list, NSInteger position);

}  // namespace GoodsTileActions
