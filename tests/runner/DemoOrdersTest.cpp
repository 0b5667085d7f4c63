#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/MoneyAmount.h"
#include "platform/foundation/Value.h"

namespace {

namespace fs = std::filesystem;

// Every order record of a value, however deep: a dictionary with an "order_id" and a list of "goods".
void collectOrders(const Value& value, std::vector<Value>& orders) {
    if (value.isDictionary()) {
        if (value.objectForKey("order_id") && value["goods"].isArray()) orders.push_back(value);
        for (const std::string& key : value.allKeys()) collectOrders(value[key], orders);
    } else if (value.isArray()) {
        for (const Value& item : value.allValues()) collectOrders(item, orders);
    }
}

// What an order's figures say it costs: its goods at their prices, plus its freight, less its coupons.
MoneyAmount figuresOf(const Value& order) {
    MoneyAmount amount = MoneyAmount::fromValue(order["freight"]) - MoneyAmount::fromValue(order["coupon_amount"]);
    for (const Value& goods : order["goods"].allValues())
        amount += MoneyAmount::fromValue(goods["sale_price"]) * goods["quantity"].longLongValue();
    return amount;
}

// Each order of the demo, in the lists and on its detail, asks what its goods, freight and coupons add
// up to, and reads the same wherever it shows.
TEST(DemoOrderData, EveryOrderAddsUp) {
    std::map<std::string, std::string> amounts;   // by order id, as the first reply that shows it says
    size_t checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(PLUMORA_DEMO_DIRECTORY) / "replies")) {
        std::ifstream file(entry.path());
        std::ostringstream text;
        text << file.rdbuf();
        std::vector<Value> orders;
        collectOrders(KZLibraries::jsonObject(text.str()), orders);
        for (const Value& order : orders) {
            const std::string id = order["order_id"].stringValue();
            const MoneyAmount amount = MoneyAmount::fromValue(order["total_pay_amount"]);
            EXPECT_EQ(figuresOf(order).decimalText(), amount.decimalText()) << entry.path().filename() << " order " << id;
            const auto [known, first] = amounts.emplace(id, amount.decimalText());
            EXPECT_EQ(known->second, amount.decimalText()) << entry.path().filename() << " order " << id << " reads otherwise elsewhere";
            ++checked;
        }
    }
    EXPECT_GE(amounts.size(), 12u);
    EXPECT_GT(checked, amounts.size()) << "the lists and the details both hold orders";
}

}  // namespace
