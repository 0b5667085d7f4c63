#pragma once

#include <memory>
#include <vector>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class GoodsMiniInfoView_iPhone;
class UIControl;
class UIScrollView;

// A table row of small goods tiles side by side in a strip that scrolls sideways: the recommended
// goods of the search prompt. A touched tile opens its goods through the special-link gateway.
// Made with make(); main thread only.
class ScrollGoodsInfoTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kTileLeft = 16;
    static constexpr CGFloat kTileStep = 88;
    static constexpr CGFloat kTileWidth = 80;
    static constexpr CGFloat kTileHeight = 130;
    static constexpr CGFloat kTrailingRoom = 24;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // The goods records ("goods_id", "source", "goods_stock", "goods_name", "goods_img_url", "intro",
    // "goods_sale_price", "goods_market_price"), one tile each; the same array again changes nothing.
    const Value& goodsData() const { return goodsData_; }
    void setGoodsData(const Value& goodsData);
    // Whether a tile marks goods without stock; on unless the owner turns it off before the goods.
    bool showNoStockTip() const { return showNoStockTip_; }
    void setShowNoStockTip(bool show) { showNoStockTip_ = show; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<GoodsMiniInfoView_iPhone>>& tiles() const { return tiles_; }

    // What a tile shows of a goods record.
    static Value tileRecord(const Value& goods, bool showNoStockTip);

private:
    void goodsButtonAction(UIControl& sender);

    Value goodsData_;
    bool showNoStockTip_ = true;
    std::shared_ptr<UIScrollView> scrollView_;
    std::vector<std::shared_ptr<GoodsMiniInfoView_iPhone>> tiles_;
};
