/*
 * Reads typed values out of one reply dictionary on demand; nothing is cached or checked up front,
 * so each call looks its key up again. The accessors pass what they find through a few shared
 * static readers: textOf for what is shown, identifierTextOf for codes and numbers that name
 * something, kindOf and getStatusOf for the code words. The detail flag set by the factory picks
 * the key of the id and the price. purchaseInfo combines several of these readings into a new
 * dictionary, leaving the record untouched.
 */
#include "coupons/CouponRecord.h"

#include <charconv>

int64_t CouponRecord::couponId() const { return record_[detail_ ? "cp_id" : "cpid"].longLongValue(); }

CouponRecord::Kind CouponRecord::kind() const {
    const Value type = record_["type"];
    // "cp_type" counts only when "type" is absent. A "type" with an unknown word gives None and
    // does not fall back.
    return kindOf(textOf(type ? type : record_["cp_type"]));
}

// The kind is tested first, so "is_need_buy" on a discount or any other kind has no effect.
bool CouponRecord::isNeedBuy() const { return kind() == Kind::Cash && record_["is_need_buy"].integerValue() == 1; }

std::string CouponRecord::title() const {
    if (const Value title = record_["cp_title"]) return textOf(title);
    return merchantName() + name();
}

MoneyAmount CouponRecord::price() const {
    return MoneyAmount::fromValue(record_[detail_ ? "cash_sell_amount" : "sell_price"]);
}

std::string CouponRecord::faceValue() const {
    const Value amount = record_["amount"];
    return textOf(amount ? amount : record_["key_no"]);
}

std::string CouponRecord::condition() const {
    const Value detail = record_["amount_detail"];
    return textOf(detail ? detail : record_["describe"]);
}

std::string CouponRecord::useStartDate() const { return datePart(textOf(record_["cp_use_start_time"])); }
std::string CouponRecord::useEndDate() const { return datePart(textOf(record_["cp_use_end_time"])); }

std::optional<NSInteger> CouponRecord::joinCardLevel() const {
    const Value levels = record_["cp_join_card_type"];
    if (!levels) return std::nullopt;
    const std::string text = textOf(levels);
    // Levels are tried in ascending order, so the lowest one named wins wherever it stands in the
    // text: "3,2" gives 2. The test is for a single character, so "13" gives 1.
    for (const NSInteger level : {1, 2, 3}) {
        if (text.find(static_cast<char>('0' + level)) != std::string::npos) return level;
    }
    return 0;
}

std::string CouponRecord::mallsLimit() const { return textOf(record_["cp_malls_limit"]); }
CouponRecord::GetStatus CouponRecord::getStatus() const { return getStatusOf(textOf(record_["getstatus"])); }
int64_t CouponRecord::totals() const { return record_["cp_totals"].longLongValue(); }
int64_t CouponRecord::takenNumber() const { return record_["cp_geted_number"].longLongValue(); }
bool CouponRecord::isTimeout() const { return record_["timeout"].integerValue() == 1; }
bool CouponRecord::isUsed() const { return record_["is_used"].integerValue() == 1; }
NSInteger CouponRecord::refundStatus() const { return record_["refund_status"].integerValue(); }
std::string CouponRecord::status() const { return textOf(record_["status"]); }
std::string CouponRecord::imageUrl() const { return textOf(record_["cp_img"]); }

int64_t CouponRecord::merchantId() const { return record_["merchantId"].longLongValue(); }
int64_t CouponRecord::templateId() const { return record_["templateId"].longLongValue(); }
std::string CouponRecord::clientType() const { return textOf(record_["clientType"]); }
bool CouponRecord::hasMerchantHome() const { return clientType() == "bbc"; }
std::string CouponRecord::merchantName() const { return textOf(record_["merchantName"]); }
std::string CouponRecord::name() const { return textOf(record_["name"]); }

std::string CouponRecord::couponCode() const { return identifierTextOf(record_["cp_code"]); }
NSInteger CouponRecord::couponStatus() const { return record_["cp_status"].integerValue(); }
bool CouponRecord::isRefund() const { return record_["is_refund"].integerValue() == 1; }
std::string CouponRecord::orderId() const { return identifierTextOf(record_["order_id"]); }
NSInteger CouponRecord::myCardType() const { return record_["my_card_type"].integerValue(); }
std::string CouponRecord::myCardNo() const { return identifierTextOf(record_["my_card_no"]); }

Value CouponRecord::purchaseInfo() const {
    const std::string price = this->price().decimalText();
    // from_chars ignores the locale, so the decimal point is read alike on every device, and it
    // rounds to the nearest double: "19.9" becomes the double that prints as 19.9. A text it
    // cannot parse leaves the 0 set here.
    double number = 0;
    std::from_chars(price.data(), price.data() + price.size(), number);
    return Value::mutableDictionary({
        {"coupon_id", Value(static_cast<long long>(couponId()))},
        {"name", Value(textOf(record_["cp_title"]))},
        {"price", Value(number)},
        {"quantity", Value(1)},
        {"stock", Value(999)},
    });
}

// The words match exactly, case included: "cash" is Cash, while "Cash" is None.
CouponRecord::Kind CouponRecord::kindOf(std::string_view text) {
    if (text == "change") return Kind::Change;
    if (text == "discount") return Kind::Discount;
    if (text == "fullred") return Kind::FullReduce;
    if (text == "cash") return Kind::Cash;
    return Kind::None;
}

CouponRecord::GetStatus CouponRecord::getStatusOf(std::string_view text) {
    if (text == "canget") return GetStatus::CanGet;
    if (text == "hasget") return GetStatus::HasGet;
    if (text == "getover") return GetStatus::GetOver;
    return GetStatus::Other;
}

std::string CouponRecord::datePart(std::string_view dateTime) {
    // Without a blank, find gives npos and substr keeps the whole text, so a value that is already
    // a bare day passes unchanged; an empty text stays empty.
    return std::string(dateTime.substr(0, dateTime.find(' ')));
}

std::string CouponRecord::identifierTextOf(const Value& value) {
    if (value.isString()) return value.stringValue();
    // The type is tested for Integer rather than with isNumber, which textOf uses: the integer
    // 1234 gives "1234", a floating 1234.0 gives an empty text.
    if (value.type() == Value::Type::Integer) return value.stringValue();
    return "";
}

std::string CouponRecord::textOf(const Value& value) {
    if (value.isString() || value.isNumber()) return value.stringValue();
    return "";
}
