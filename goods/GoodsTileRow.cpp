/*
 * Makes the two tiles of a goods row, fills them from a list and finds the goods behind a touched
 * button. addTiles builds the pair and hands it back for the caller to keep, since nothing is
 * stored here; showGoods then loads the goods into the tiles, and goodsDataOfButton reads them
 * back from whichever tile was touched.
 */
#include "goods/GoodsTileRow.h"

#include "goods/GoodsBlockInfoView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"

namespace GoodsTileRow {

// The 24 is three gaps of 8: a 320-point screen gives tiles 148 wide, at x = 8 and x = 164, the
// second ending at 312.
CGFloat tileWidth() { return (UIScreen::mainScreen()->bounds().size.width - 24) / 2; }

Tiles addTiles(UIView& view, const std::weak_ptr<void>& target, UIControl::Action action) {
    const CGFloat w = tileWidth();
    Tiles tiles;
    tiles.left = make<GoodsBlockInfoView_iPhone>(&GoodsBlockInfoView_iPhone::initWithFrame, CGRectMake(8, 4, w, w + 85));
    tiles.right = make<GoodsBlockInfoView_iPhone>(&GoodsBlockInfoView_iPhone::initWithFrame,
                                                  CGRectMake(CGRectGetMaxX(tiles.left->frame()) + 8, 4, w, w + 85));
    for (const auto& tile : {tiles.left, tiles.right}) {
        tile->goodsButton()->addTarget(target, action, UIControlEventTouchUpInside);
        view.addSubview(tile);
    }
    return tiles;
}

Value goodsDataOfButton(const UIControl& button, const Tiles& tiles) {
    // Compares only the button's direct parent, so a goods button nested deeper in the left tile
    // would count as the right one's.
    const bool inLeft = tiles.left && button.superview() == tiles.left;
    const auto& tile = inLeft ? tiles.left : tiles.right;
    return tile ? tile->goodsData() : Value();
}

void showGoods(const Tiles& tiles, const Value& list, NSUInteger first, const std::weak_ptr<void>& target,
               const UIControl::Action& addToCart) {
    const std::shared_ptr<GoodsBlockInfoView_iPhone> shown[] = {tiles.left, tiles.right};
    for (NSUInteger i = 0; i < 2; ++i) {
        const auto& tile = shown[i];
        if (!tile) continue;
        const Value goods = list[first + i];
        tile->setHidden(goods.isNil());
        // A hidden tile keeps its earlier goods and tag. With five goods and `first` = 4, the left
        // tile shows the last one and the right is hidden.
        if (goods.isNil()) continue;
        tile->setGoodsData(goods);
        if (const auto& add = tile->operationButton()) {
            add->setTag(static_cast<NSInteger>(first + i));
            if (add->allTargets().empty()) add->addTarget(target, addToCart, UIControlEventTouchUpInside);
        }
    }
}

}  // namespace GoodsTileRow
