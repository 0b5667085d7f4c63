#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIControl.h"

class GoodsBlockInfoView_iPhone;
class UIView;

// What the two-tile goods rows share: two tiles side by side, each w = (screen width − 24) / 2 wide
// and w + 85 high, 8 points from the edges and from each other, 4 below the row's top; a touched goods
// button belongs to the tile that holds it.
namespace GoodsTileRow {

struct Tiles {
    std::shared_ptr<GoodsBlockInfoView_iPhone> left;
    std::shared_ptr<GoodsBlockInfoView_iPhone> right;
};

CGFloat tileWidth();
// Made and added to the view; each goods button sends the action on touch up inside.
Tiles addTiles(UIView& view, const std::weak_ptr<void>& target, UIControl::Action action);
// The goods of the tile whose goods button was touched: the left tile's when the button lies in it,
// else the right tile's.
Value goodsDataOfButton(const UIControl& button, const Tiles& tiles);
// The goods at `first` and `first` + 1 of `list` in the two tiles, a tile past the list's end hidden.
// A shown tile's cart button carries its goods' position as its tag and sends `addToCart`, wired on
// the tile's first showing: a reused tile keeps its one action.
void showGoods(const Tiles& tiles, const Value& list, NSUInteger first, const std::weak_ptr<void>& target,
               const UIControl::Action& addToCart);

}  // namespace GoodsTileRow
