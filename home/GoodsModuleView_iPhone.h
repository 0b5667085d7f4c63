#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/ModuleView_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class UIControl;

// The base of the goods modules of a content page. It turns the module's goods records into the goods
// card records the cards read, and a tap on a card into a link for the link router: goods detail for
// the card, add to cart for its cart button. One view shows one row of one module record. Made with
// make() and initWithFrame; main thread only.
class GoodsModuleView_iPhone : public ModuleView_iPhone {
public:
    // A clear view.
    void initWithFrame(CGRect frame) override;

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);

    // The goods card record of goods record `index` of dataSource; nil past the end. Prices that come
    // as numbers are rounded to cents exactly and written without trailing zero decimals; a market
    // price equal to the sale price is left out.
    Value goodsInfoFromWithIndex(NSUInteger index) const;
    // The card record of one goods record (what goodsInfoFromWithIndex makes).
    static Value goodsCardRecord(const Value& goods);
    // The text a price of a goods record gets on a card: a text unchanged, a number rounded to cents
    // (half away from zero) without trailing zero decimals; nothing for anything else.
    static std::optional<std::string> priceText(const Value& price);

    // Goods detail of the goods, through the link router; nothing for an id of 0 or less.
    virtual void showGoodsDetailWithGoodsId(NSInteger goodsId);
    // The add-to-cart chooser of the goods, through the link router; nothing for an id of 0 or less.
    virtual void addShoppingCartWithGoodsId(NSInteger goodsId);

    // The card of the sender (its superview) names the goods by its tag.
    void goodsButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);

    const std::vector<std::shared_ptr<UIView>>& itemList() const { return itemList_; }
    void setItemList(std::vector<std::shared_ptr<UIView>> list) { itemList_ = std::move(list); }

protected:
    // The goods id of the card that sent a tap, when its tag lies inside dataSource.
    std::optional<NSInteger> goodsIdOfSender(const UIControl& sender) const;
    // dataSource becomes a copy of the list when it is an array, else nil.
    void takeGoodsList(const Value& list);
    NSUInteger goodsCount() const;

private:
    std::vector<std::shared_ptr<UIView>> itemList_;
};
