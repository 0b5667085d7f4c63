/*
 * Builds the ground the order confirmation tests stand on: records for goods, shops, coupons and
 * addresses, replies for the address and freight requests, and helpers that show the screen and
 * read its rows. A test sets its replies first, then calls showConfirm with merchant groups, and
 * afterwards reads cells or taps them. The two recorders are registered under the names the screen
 * asks for, so opening an address screen yields an object that keeps what it was handed. The
 * records are mutable, so a test can add or drop a key before showing them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "platform/clients/LocalAnalytics.h"
#include "common/AddressEditorScreen.h"
#include "common/AddressListScreen.h"
#include "orders/OrderConfirmViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/orders/OrderScreenFixture.h"

// The address list and editor as order confirmation opens them by name: what they were told.
class RecordingAddressList : public BaseViewController_iPhone, public AddressListScreen {
public:
    void setIsSelectionMode(bool isSelectionMode) override { selectionMode = isSelectionMode; }
    void setStoreCode(const std::string& code) override { storeCode = code; }
    void setDelegate(const std::weak_ptr<AddressViewController_iPhoneDelegate>& d) override { delegate = d; }
    bool selectionMode = false;
    // Starts as a marker and not as empty text, so a test can tell a setter that was not called
    // from one called with an empty code.
    std::string storeCode = "(unset)";
    // Held weakly, so the recorder does not keep the confirmation screen alive; tests lock it and
    // compare it with the screen.
    std::weak_ptr<AddressViewController_iPhoneDelegate> delegate;
};

class RecordingAddressEditor : public BaseViewController_iPhone, public AddressEditorScreen {
public:
    Value addressInfo() const override { return info; }
    void setAddressInfo(const Value& addressInfo) override { info = addressInfo; }
    // The mode is dropped, so a test cannot learn from this recorder whether the editor was opened
    // to edit or to add.
    void setIsEditMode(bool) override {}
    void setStoreCode(const std::string& code) override { storeCode = code; }
    void setDelegate(const std::weak_ptr<ManageAddressViewController_iPhoneDelegate>& d) override { delegate = d; }
    Value info;
    std::string storeCode = "(unset)";
    std::weak_ptr<ManageAddressViewController_iPhoneDelegate> delegate;
};

// Order confirmation pushed on the fixture's navigation controller against the stand-in, with a member
// signed in and the addresses, freight, order and purchase replies set per test.
class OrderConfirmFixture : public OrderScreenFixture {
protected:
    static constexpr const char* kAddresses = "/v2.1/member/fetch/address";
    static constexpr const char* kFreight = "/v2.1/plumora/order/freight";
    static constexpr const char* kSubmit = "/v2.1/plumora/order/add";
    static constexpr const char* kBuy = "/v2.1/plumora/coupon/buycoupon";

    void SetUp() override {
        OrderScreenFixture::SetUp();
        Class::registerClass<RecordingAddressList>("AddressViewController_iPhone");
        Class::registerClass<RecordingAddressEditor>("ManageAddressViewController_iPhone");
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // The standard defaults are shared across the process, so a name, ID number or invoice
        // text saved by one test would turn up in the next. The ending 42 is the id of the
        // signed-in member.
        for (const char* key : {"user_id_card_name_42", "user_id_card_no_42", "invoice_title", "invoice_content"})
            defaults->setObject(Value(), key);
    }

    // A time of the device's day, seconds since 1970.
    static double at(const std::string& text) {
        // The text has to match the pattern in full, as in "2016-05-10 14:30:00", because the
        // parsed date is dereferenced at once.
        return KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970;
    }
    // The price is a Value so that a test can send it as text or as a number. Id, sku and quantity
    // come back in the requests joined by underscores, such as 1024_A01_2. Without a promotion the
    // key is left out altogether.
    static Value goods(long long id, const std::string& sku, int quantity, Value price, const std::string& source = "platform",
                       Value promotion = Value()) {
        Value record = Value::mutableDictionary({{"goods_id", id},
                                                 {"selected_sku_code", sku},
                                                 {"quantity", quantity},
                                                 {"sale_price", price},
                                                 {"source", source},
                                                 {"product_name", "Goods " + std::to_string(id)},
                                                 {"attribute", "Colour:Blue"}});
        if (promotion) record.setObject(promotion, "promotion");
        return record;
    }
    // The merchant code is M and the id, so 9001 gives the store code M9001. A null coupons or
    // shipping argument leaves its key out, which differs from passing an empty list.
    static Value group(long long merchantId, std::vector<Value> goodsList, Value coupons = Value(),
                       Value shipping = Value::mutableArray({Value("51"), Value("53")})) {
        Value list = Value::mutableArray();
        for (Value& item : goodsList) list.addObject(item);
        Value record = Value::mutableDictionary({{"merchant_id", merchantId},
                                                 {"merchant_code", "M" + std::to_string(merchantId)},
                                                 {"merchant_name", "Shop " + std::to_string(merchantId)},
                                                 {"goods", list}});
        if (coupons) record.setObject(coupons, "onlineCoupons");
        if (shipping) record.setObject(shipping, "shipping_tpye");
        return record;
    }
    // What keyNo does depends on the type: cash takes it off, discount multiplies by it, change
    // divides by it. An isCheck of 1 marks the coupon the screen proposes.
    static Value coupon(const std::string& type, Value keyNo, const std::string& code = "C1", int isCheck = 0) {
        return Value::mutableDictionary({{"type", type},
                                         {"key_no", keyNo},
                                         {"coupon_code", code},
                                         {"name", "Coupon " + code},
                                         {"describe", type + " " + keyNo.stringValue()},
                                         {"isCheck", isCheck}});
    }
    // The tests mark the default address with an isDefault of 2. The detail begins with a blank,
    // so street and detail join as "Wensan Road 8". An empty street leaves street_code out, and
    // store goods then get no freight request.
    static Value address(long long id, long long area, int isDefault = 0, const std::string& street = "") {
        Value record = Value::mutableDictionary({{"member_address_id", id},
                                                 {"is_default", isDefault},
                                                 {"name", "Li Lei"},
                                                 {"phone", "13912345678"},
                                                 {"province", "Zhejiang"},
                                                 {"city", "Hangzhou"},
                                                 {"area", "Xihu"},
                                                 {"street", "Wensan Road"},
                                                 {"detail", " 8"},
                                                 {"area_code", area}});
        if (!street.empty()) record.setObject(Value(street), "street_code");
        return record;
    }
    static Value list(std::vector<Value> items) {
        Value array = Value::mutableArray();
        for (Value& item : items) array.addObject(item);
        return array;
    }
    void answerAddresses(std::vector<Value> addresses) {
        answer(kAddresses, Value::mutableDictionary({{"code", 200}, {"address", list(std::move(addresses))}}).JSONString());
    }
    // Freight of each merchant (the id's text) and the total, as a code-200 reply.
    void answerFreight(Value perMerchant, Value total) {
        answer(kFreight, Value::mutableDictionary({{"code", 200}, {"merchant_freight", perMerchant}, {"total_freight", total}})
                             .JSONString());
    }

    // The data goes in before the push, and the tests read the loaded address and freight right
    // after this returns, so the replies have to be set before the call.
    std::shared_ptr<OrderConfirmViewController_iPhone> showConfirm(std::vector<Value> groups, const std::string& tips = "") {
        auto confirm = make<OrderConfirmViewController_iPhone>();
        confirm->setDataSource(list(std::move(groups)));
        confirm->setTipsContent(tips);
        push(confirm);
        return confirm;
    }
    std::shared_ptr<UITableViewCell> cellAt(const std::shared_ptr<OrderConfirmViewController_iPhone>& confirm,
                                            NSInteger section, NSInteger row) {
        // A table hands out cells just for rows on screen, so the row is scrolled to the middle
        // and laid out first; otherwise the lookup could give null.
        const auto table = confirm->tableView();
        table->scrollToRowAtIndexPath(NSIndexPath(row, section), UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        return table->cellForRowAtIndexPath(NSIndexPath(row, section));
    }
    // Taps the row and lets what it opens come up.
    void tapRow(const std::shared_ptr<OrderConfirmViewController_iPhone>& confirm, NSInteger section, NSInteger row) {
        const auto cell = cellAt(confirm, section, row);
        // A failed assertion leaves this helper but not the test that called it, which goes on
        // with the row untapped.
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell));
        driver.pump(0.6);
    }
    // The texts of a row's visible labels.
    std::vector<std::string> texts(const std::shared_ptr<UITableViewCell>& cell) {
        std::vector<std::string> found;
        for (const auto& label : driver.findAll<UILabel>(cell)) {
            if (!label->isHidden() && !label->text().empty()) found.push_back(label->text());
        }
        return found;
    }
    // The address row's text, drawn by a KZLabel.
    std::string addressRowText(const std::shared_ptr<OrderConfirmViewController_iPhone>& confirm) {
        const auto label = driver.find<KZLabel>(cellAt(confirm, 1, 0));
        return label ? label->text() : std::string();
    }
    std::string accessoryText(const std::shared_ptr<UITableViewCell>& cell) {
        // A row without an accessory, or with one that is not a label, gives empty text through
        // the failed cast.
        const auto label = std::dynamic_pointer_cast<UILabel>(cell->accessoryView());
        return label ? label->text() : std::string();
    }
    bool eventCounted(const std::string& id) {
        // Looks at the entries gathered since the last LocalAnalytics::reset, so a test that wants
        // its own event resets first.
        for (const Value& entry : LocalAnalytics::entries())
            if (entry["id"].stringValue() == id) return true;
        return false;
    }
};
