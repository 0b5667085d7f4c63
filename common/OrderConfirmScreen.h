#pragma once

#include <string>

#include "platform/foundation/Value.h"

// What a settlement hands the order confirmation screen (OrderConfirmViewController_iPhone, found by
// that name): the merchant groups of the parcel split's "result" and the banner text of its "tips".
// The confirmation screen adopts it with its own setters.
class OrderConfirmScreen {
public:
    virtual ~OrderConfirmScreen() = default;

    virtual void setDataSource(const Value& dataSource) = 0;
    virtual void setTipsContent(const std::string& tipsContent) = 0;
};
