#pragma once

#include <memory>
#include <string>

#include "goods/GoodsInfoModuleView_iPhone.h"

class GoodsSaleTypeView_iPhone;
class KZImageView;
class KZLabel;

// The name row of ordinary goods: the name ends in the sale-type tag (the name text keeps invisible
// room for it, and the tag is laid over that room once the name has drawn), overseas goods (source
// codes 1 and 2) show their country's flag before the name, and a badge beside the price tells a
// buying limit of 2 or more. Made with make(); main thread only.
class GoodsInfoDetailView_iPhone : public GoodsInfoModuleView_iPhone {
public:
    void initWithFrame(CGRect frame) override;

    void setGoodsInfo(const Value& goodsInfo) override;
    // Places the flag and the tag next to the name as it was drawn.
    void labelDidDraw(KZLabel& label) override;

    // The base's height and the name's, measured as the row draws it.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    const std::shared_ptr<KZLabel>& promotionLabel() const { return promotionLabel_; }
    // Null until the name has drawn with them.
    std::shared_ptr<KZImageView> countryImageView() const { return countryImageView_.lock(); }
    std::shared_ptr<GoodsSaleTypeView_iPhone> saleTypeView() const { return saleTypeView_.lock(); }

private:
    static bool isOverseas(NSInteger goodsSource) { return goodsSource == 1 || goodsSource == 2; }
    // The name and, after a blank, the room of the row's tag.
    static std::string nameText(const Value& goodsInfo, std::string* room);

    std::shared_ptr<KZLabel> promotionLabel_;
    // Kept in the name label, which drops them when its text changes.
    std::weak_ptr<KZImageView> countryImageView_;
    std::weak_ptr<GoodsSaleTypeView_iPhone> saleTypeView_;
};
