/*
 * Funnels the callbacks of six section protocols into two lists, so a test can check in one place
 * what was reported, in which order and by whom. Each override builds a text and passes it to
 * note(), which appends to both lists together, so reports[i] and senders[i] belong to the same
 * call.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "goods/GoodsCouponInfoView_iPhoneDelegate.h"
#include "goods/GoodsDeliveryInfoView_iPhoneDelegate.h"
#include "goods/GoodsInfoToTavioView_iPhoneDelegate.h"
#include "goods/GoodsMerchantInfoView_iPhoneDelegate.h"
#include "goods/GoodsMerchantListView_iPhoneDelegate.h"
#include "goods/GoodsOtherInfolView_iPhoneDelegate.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIViewController.h"

// A screen that answers every section protocol as the goods detail screen does, writing down each
// report: the selector, then what came with it ("didSelectedItemAtIndex: 3", "addToShopCart:").
// Which section reported is kept as the object's address in `senders`.
class SectionReportRecorder : public UIViewController,
                              public GoodsInfoToTavioView_iPhoneDelegate,
                              public GoodsOtherInfolView_iPhoneDelegate,
                              public GoodsMerchantInfoView_iPhoneDelegate,
                              public GoodsMerchantListView_iPhoneDelegate,
                              public GoodsDeliveryInfoView_iPhoneDelegate,
                              public GoodsCouponInfoView_iPhoneDelegate {
public:
    void timeLimitShopping(GoodsInfoToTavioView_iPhone& view) override { note(&view, "timeLimitShopping:"); }
    void collectionGoodsWithView(GoodsInfoToTavioView_iPhone& view) override {
        note(&view, "collectionGoodsWithView:");
    }
    void addToShopCart(GoodsInfoToTavioView_iPhone& view) override { note(&view, "addToShopCart:"); }
    void callTel(GoodsOtherInfoView_iPhone& view, const std::string& phoneNumber) override {
        note(&view, "callTel:phoneNumber: " + phoneNumber);
    }
    void enterShopList(GoodsMerchantInfoView_iPhone& view) override { note(&view, "enterShopList:"); }
    void contactCustomerService(GoodsMerchantInfoView_iPhone& view) override {
        note(&view, "contactCustomerService:");
    }
    // Two protocols share this method name; the type of the view picks the override, and the
    // prefix in the text keeps their reports apart.
    void didSelectedItemAtIndex(GoodsMerchantListView_iPhone& view, NSInteger index) override {
        note(&view, NSString::stringWithFormat("goodsMerchantListView:didSelectedItemAtIndex: %ld", index));
    }
    // The button is left out of the report; only the section is noted.
    void goodsDeliveryContent(GoodsDeliveryInfoView_iPhone& view, UIButton&) override {
        note(&view, "goodsDeliveryContent:button:");
    }
    void didSelectedItemAtIndex(GoodsCouponInfoView_iPhone& view, NSInteger index) override {
        note(&view, NSString::stringWithFormat("goodsCouponInfoView:didSelectedItemAtIndex: %ld", index));
    }

    std::vector<std::string> reports;
    // Plain addresses that own nothing: compare them with a section that is still alive, and do
    // not dereference them.
    std::vector<const void*> senders;

private:
    // Takes the view's address as its own class. A pointer to another base of the same object may
    // differ once it becomes const void*.
    void note(const void* sender, std::string report) {
        reports.push_back(std::move(report));
        senders.push_back(sender);
    }
};
