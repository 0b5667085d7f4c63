#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UILabel;

// A row of the top-level category column: the name centred on grey, and when chosen on white with a
// red bar along its left edge and the name in red. Also the main column of the quick-delivery grid.
class MainClassificationTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kSelectedBarWidth = 4;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    // The name turns red with the row.
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

private:
    std::shared_ptr<UILabel> contentLabel_;
};
