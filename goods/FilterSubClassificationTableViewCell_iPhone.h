#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UILabel;

// A sub-category row of the drop-down: its name, left aligned.
class FilterSubClassificationTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

private:
    std::shared_ptr<UILabel> contentLabel_;
};
