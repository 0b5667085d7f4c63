#pragma once

class OrderSummaryTableViewCell_iPhone;

// What the summary row of an order reports: which of its buttons was pressed. All optional.
class OrderSummaryTableViewCell_iPhoneDelegate {
public:
    virtual ~OrderSummaryTableViewCell_iPhoneDelegate() = default;

    virtual void orderSummaryTableViewCellDidCancel(OrderSummaryTableViewCell_iPhone& /*cell*/) {}
    virtual void orderSummaryTableViewCellDidPay(OrderSummaryTableViewCell_iPhone& /*cell*/) {}
    virtual void orderSummaryTableViewCellDidViewLogistics(OrderSummaryTableViewCell_iPhone& /*cell*/) {}
    virtual void orderSummaryTableViewCellDidConfirm(OrderSummaryTableViewCell_iPhone& /*cell*/) {}
    virtual void orderSummaryTableViewCellDidDelete(OrderSummaryTableViewCell_iPhone& /*cell*/) {}
    // No control of the row sends this one.
    virtual void orderSummaryTableViewCellDidRepurchase(OrderSummaryTableViewCell_iPhone& /*cell*/) {}
};
