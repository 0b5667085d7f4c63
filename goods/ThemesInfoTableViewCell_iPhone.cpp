/*
 * Puts a row of two goods tiles into the cell's content view and turns a touch on a tile's button
 * into a delegate call with that tile's goods record.
 */
#include "goods/ThemesInfoTableViewCell_iPhone.h"

#include "goods/GoodsBlockInfoView_iPhone.h"
#include "platform/uikit/UITableViewCellContentView.h"

void ThemesInfoTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    tiles_ = GoodsTileRow::addTiles(*contentView(), weak_from_this(),
                                    [this](UIControl& sender) { goodsButtonAction(sender); });
}

void ThemesInfoTableViewCell_iPhone::goodsButtonAction(UIControl& sender) {
    // With the delegate gone, the touch is dropped.
    if (auto delegate = delegate_.lock()) delegate->didSelectGoodsWithData(*this, GoodsTileRow::goodsDataOfButton(sender, tiles_));
}
