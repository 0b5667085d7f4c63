/*
 * Checks what the goods detail sections get from their base class: the code for a source text, the
 * fixed row height, the test whether a selector belongs to a delegate protocol, and the walk up
 * from a section to the nearest object adopting one. The walk is tested on a small tree built by
 * Chain, whose ProbeSection makes the base's search callable for one protocol.
 */
#include "goods/GoodsDetailModuleView_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goods/GoodsCouponInfoView_iPhoneDelegate.h"
#include "goods/GoodsDeliveryInfoView_iPhoneDelegate.h"
#include "goods/GoodsInfoToTavioView_iPhoneDelegate.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIViewController.h"

namespace {

// Letter case is ignored for hwht, ht_hw, ht and store, but bbc must be lower case to give 5: BBC
// and Bbc fall to 4. So does whatever matches no text exactly, such as a padded " ht", a number, a
// null or an array.
TEST(GoodsDetailModuleViewSource, CodesFromTheSourceText) {
    struct Case {
        Value source;
        NSInteger code;
    };
    const Case cases[] = {
        {"hwht", 1},  {"HWHT", 1},  {"ht_hw", 1},  {"Ht_Hw", 1}, {"ht", 2},     {"HT", 2},
        {"store", 3}, {"STORE", 3}, {"Store", 3},  {"bbc", 5},   {"BBC", 4},    {"Bbc", 4},
        {"", 4},      {Value(), 4}, {Value::null(), 4},          {3, 4},        {" ht", 4},
        {"hwht ", 4}, {"mall", 4},  {Value::array({"ht"}), 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoodsDetailModuleView_iPhone::goodsSource(c.source), c.code) << c.source.description();
}

TEST(GoodsDetailModuleViewSource, TheBaseHeightIsFortyAndTheSourceTypeIsKept) {
    const Value row = Value::dictionary({{"type", "goodsName"}});
    // Neither the row nor the type changes the height; an empty value gives the same 40 as a
    // filled row.
    EXPECT_EQ(GoodsDetailModuleView_iPhone::cellHeightWithGoodsInfo(row, "goodsName"), 40);
    EXPECT_EQ(GoodsDetailModuleView_iPhone::cellHeightWithGoodsInfo(Value(), ""), 40);
    auto section = make<GoodsDetailModuleView_iPhone>();
    // A new section starts with 0, which lies outside the codes 1 to 5 in the table above.
    EXPECT_EQ(section->goodsSourceType(), 0);
    section->setGoodsSourceType(3);
    EXPECT_EQ(section->goodsSourceType(), 3);
}

TEST(GoodsDetailModuleViewSource, SelectorsBelongToTheirOwnProtocol) {
    using Tavio = GoodsInfoToTavioView_iPhoneDelegate;
    using Delivery = GoodsDeliveryInfoView_iPhoneDelegate;
    EXPECT_TRUE(GoodsDetailModuleView_iPhone::isSelectorOf<Tavio>("addToShopCart:"));
    EXPECT_TRUE(GoodsDetailModuleView_iPhone::isSelectorOf<Tavio>("timeLimitShopping:"));
    // The colon is part of a selector's name, so the same word without it is a different selector
    // and does not match.
    EXPECT_FALSE(GoodsDetailModuleView_iPhone::isSelectorOf<Tavio>("addToShopCart"));
    EXPECT_FALSE(GoodsDetailModuleView_iPhone::isSelectorOf<Tavio>("goodsDeliveryContent:button:"));
    EXPECT_TRUE(GoodsDetailModuleView_iPhone::isSelectorOf<Delivery>("goodsDeliveryContent:button:"));
}

// A section of its own protocol, to see where the walk ends.
class ProbeSection : public GoodsDetailModuleView_iPhone {
public:
    std::shared_ptr<GoodsCouponInfoView_iPhoneDelegate> adopter() const {
        return firstAdopterOf<GoodsCouponInfoView_iPhoneDelegate>();
    }
};

class AdoptingController : public UIViewController, public GoodsCouponInfoView_iPhoneDelegate {
public:
    void didSelectedItemAtIndex(GoodsCouponInfoView_iPhone&, NSInteger index) override { reported.push_back(index); }
    // Filled by the delegate method, so a test can tell whether the controller was really called.
    std::vector<NSInteger> reported;
};

// Overrides nothing: the protocol's methods have default bodies, and adopting it is all the walk
// looks for.
class AdoptingView : public UIView, public GoodsCouponInfoView_iPhoneDelegate {};

class PlainController : public UIViewController {};

// The section sits two views below its controller's view: controller ← root ← holder ← section.
template <class Controller, class Holder = UIView>
struct Chain {
    std::shared_ptr<Controller> controller = make<Controller>();
    std::shared_ptr<UIView> holder = make<Holder>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 100));
    std::shared_ptr<ProbeSection> section = make<ProbeSection>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 40));
    Chain() {
        controller->view()->addSubview(holder);
        holder->addSubview(section);
    }
};

TEST(GoodsDetailModuleViewChain, TheControllerTwoViewsUpAdopts) {
    Chain<AdoptingController> chain;
    const auto controller = std::dynamic_pointer_cast<GoodsCouponInfoView_iPhoneDelegate>(chain.controller);
    EXPECT_EQ(chain.section->adopter(), controller);
}

TEST(GoodsDetailModuleViewChain, TheNearestAdopterWins) {
    // Holder and controller both adopt here; the holder is met first on the way up and ends the
    // walk.
    Chain<AdoptingController, AdoptingView> chain;
    EXPECT_EQ(chain.section->adopter(), std::dynamic_pointer_cast<GoodsCouponInfoView_iPhoneDelegate>(chain.holder));
}

TEST(GoodsDetailModuleViewChain, NobodyWhenNoneAdopts) {
    Chain<PlainController> chain;
    EXPECT_EQ(chain.section->adopter(), nullptr);
    // Nor a section alone.
    EXPECT_EQ(make<ProbeSection>()->adopter(), nullptr);
}

TEST(GoodsDetailModuleViewChain, TheBaseReportsNothing) {
    Chain<AdoptingController> chain;
    // An adopting controller is within reach, so an empty list means that the base itself passes
    // nothing on, not that it found no receiver.
    chain.section->delegateWithSelector("goodsCouponInfoView:didSelectedItemAtIndex:", Value(2));
    EXPECT_TRUE(chain.controller->reported.empty());
}

}  // namespace
