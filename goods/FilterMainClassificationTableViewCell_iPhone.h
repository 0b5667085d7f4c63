#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UILabel;

// The drop-down's fixed heading row: a centred name on white.
class FilterMainClassificationTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

private:
    std::shared_ptr<UILabel> contentLabel_;
};
