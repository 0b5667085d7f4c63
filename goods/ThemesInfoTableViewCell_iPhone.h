#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "goods/GoodsTileRow.h"
#include "goods/ThemesInfoTableViewCell_iPhoneDelegate.h"

class GoodsBlockInfoView_iPhone;

// The two-tile goods row of the theme goods list, with a delegate protocol of its own; otherwise the
// goods lists' row: it reports the goods of a tapped tile to its delegate.
// The list fills the tiles (hiding the right one on the last row of an odd list) and gives their cart
// buttons its own action. Made with make(); main thread only.
class ThemesInfoTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::shared_ptr<GoodsBlockInfoView_iPhone>& leftGoodsView() const { return tiles_.left; }
    const std::shared_ptr<GoodsBlockInfoView_iPhone>& rightGoodsView() const { return tiles_.right; }
    std::shared_ptr<ThemesInfoTableViewCell_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ThemesInfoTableViewCell_iPhoneDelegate> delegate) { delegate_ = std::move(delegate); }

    // A tile's goods button was touched.
    void goodsButtonAction(UIControl& sender);

private:
    GoodsTileRow::Tiles tiles_;
    std::weak_ptr<ThemesInfoTableViewCell_iPhoneDelegate> delegate_;
};
