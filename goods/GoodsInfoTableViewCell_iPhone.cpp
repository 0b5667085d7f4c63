/*
 * Fills a table cell with the goods tiles that GoodsTileRow builds, and turns a tap on a tile's
 * button into a delegate call carrying that tile's record.
 */
#include "goods/GoodsInfoTableViewCell_iPhone.h"

#include "goods/GoodsBlockInfoView_iPhone.h"
#include "platform/uikit/UITableViewCellContentView.h"

void GoodsInfoTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    tiles_ = GoodsTileRow::addTiles(*contentView(), weak_from_this(),
                                    [this](UIControl& sender) { goodsButtonAction(sender); });
}

void GoodsInfoTableViewCell_iPhone::goodsButtonAction(UIControl& sender) {
    // The delegate is held weakly, so a tap after it is gone does nothing.
    if (auto delegate = delegate_.lock()) delegate->didSelectGoodsWithData(*this, GoodsTileRow::goodsDataOfButton(sender, tiles_));
}
