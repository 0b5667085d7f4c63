#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UILabel;
class UITextField;

// A row of a remark field and, beyond a thin vertical rule, a short invoice line. White. Made with
// make(); main thread only.
class OrderInvoiceCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const std::shared_ptr<UITextField>& remarkTextField() const { return remarkTextField_; }
    void setRemarkTextField(std::shared_ptr<UITextField> field) { remarkTextField_ = std::move(field); }
    const std::shared_ptr<UILabel>& seperateLineLabel() const { return seperateLineLabel_; }
    void setSeperateLineLabel(std::shared_ptr<UILabel> label) { seperateLineLabel_ = std::move(label); }
    const std::shared_ptr<UILabel>& invoiceInfoLabel() const { return invoiceInfoLabel_; }
    void setInvoiceInfoLabel(std::shared_ptr<UILabel> label) { invoiceInfoLabel_ = std::move(label); }

private:
    std::shared_ptr<UITextField> remarkTextField_;
    std::shared_ptr<UILabel> seperateLineLabel_;
    std::shared_ptr<UILabel> invoiceInfoLabel_;
};
