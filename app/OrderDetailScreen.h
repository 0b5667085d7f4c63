#pragma once

#include <string>

// What a special link hands the order detail screen (OrderDetailViewController_iPhone, found by that
// name): the order id as text. The order screen adopts it with its own setter.
class OrderDetailScreen {
public:
    virtual ~OrderDetailScreen() = default;

    virtual void setOrderId(const std::string& orderId) = 0;
};
