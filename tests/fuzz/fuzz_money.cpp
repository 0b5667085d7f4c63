// Amounts of money read from a reply's texts and numbers: whatever the bytes, reading gives an
// amount whose texts read back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/MoneyAmount.h"

namespace {

void check(const MoneyAmount& amount) {
    if (MoneyAmount::fromText(amount.decimalText()) != amount) std::abort();
    const MoneyAmount cents = amount.roundedToCents();
    if (MoneyAmount::fromText(amount.centsText()) != cents) std::abort();
    if (cents.roundedToCents() != cents) std::abort();
    // Rounding moves an amount by at most half a cent, but for one that rounds past the cap.
    const MoneyAmount cap = MoneyAmount::fromText("1e400");
    const MoneyAmount halfCent = MoneyAmount::fromText("0.005");
    if (cents != cap && cents != -cap && (amount - cents > halfCent || cents - amount > halfCent)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MoneyAmount amount = MoneyAmount::fromText(text);
    check(amount);
    check(amount * 3 + MoneyAmount::fromText("0.005"));
    const Value reply = Value::JSONObjectWithData(text, NSJSONReadingAllowFragments);
    check(MoneyAmount::fromValue(reply));
    for (const Value& item : reply.allValues()) check(MoneyAmount::fromValue(item));
    return 0;
}
