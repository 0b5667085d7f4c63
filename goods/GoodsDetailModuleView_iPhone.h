#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

// The base of every section of the goods detail table: one view a row, made and given its row by the
// row cell. A section offers its height for a row (a class operation each section has of its own),
// the goods source code it shows for, and one way to report what the user did.
//
// Sections have no delegate property: a section reports to the nearest object up its responder chain
// (superviews, then the controller of the view that holds it) that adopts the section's protocol, so
// that whichever screen embeds the table answers without being wired to each cell. The protocols:
//   GoodsInfoToTavioView_iPhone      GoodsInfoToTavioView_iPhoneDelegate
//   GoodsOtherInfoView_iPhone        GoodsOtherInfolView_iPhoneDelegate
//   GoodsMerchantInfoView_iPhone     GoodsMerchantInfoView_iPhoneDelegate
//   GoodsMerchantListView_iPhone     GoodsMerchantListView_iPhoneDelegate
//   GoodsDeliveryInfoView_iPhone     GoodsDeliveryInfoView_iPhoneDelegate
//   GoodsCouponInfoView_iPhone       GoodsCouponInfoView_iPhoneDelegate
// Made with make(); main thread only.
class GoodsDetailModuleView_iPhone : public UIView {
public:
    // What goes along with a reported action: one of the section's controls (or the section itself),
    // or a value such as a text or an item's index.
    using Sender = std::variant<std::shared_ptr<UIResponder>, Value>;

    // The goods source code (goodsSource) of the goods shown.
    NSInteger goodsSourceType() const { return goodsSourceType_; }
    void setGoodsSourceType(NSInteger goodsSourceType) { goodsSourceType_ = goodsSourceType; }

    // The height of a section for a row of that type. Each section has its own.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    // The code the whole goods detail screen branches on, from the record's "source": 1 "hwht" or
    // "ht_hw" and 2 "ht" (the two kinds of mall goods), 3 "store" (a store of the quick-delivery
    // mode), all three in any case; 5 "bbc" exactly (an online merchant's shop); 4 anything else,
    // no text and anything that is not a text included.
    static NSInteger goodsSource(const Value& source);

    // Reports an action (named by its selector as the section's protocol spells it, such as
    // "addToShopCart:") to the first adopter of the section's protocol up the responder chain, when
    // the selector is one of that protocol's. The base reports nothing.
    virtual void delegateWithSelector(std::string_view selector, const Sender& sender);

    // Whether the selector is one the protocol declares (its `selectors`).
    template <class Protocol>
    static bool isSelectorOf(std::string_view selector) {
        return std::ranges::find(Protocol::selectors, selector) != Protocol::selectors.end();
    }

protected:
    // The first of the responders after this view, up the chain, that adopts the protocol; nullptr
    // when none does.
    template <class Protocol>
    std::shared_ptr<Protocol> firstAdopterOf() const {
        for (auto responder = nextResponder(); responder; responder = responder->nextResponder()) {
            if (auto adopter = std::dynamic_pointer_cast<Protocol>(responder)) return adopter;
        }
        return nullptr;
    }

private:
    NSInteger goodsSourceType_ = 0;
};
