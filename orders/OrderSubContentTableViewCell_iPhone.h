#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UILabel;

// A table row with a title on the left and, right-aligned, a content line just above the row's
// middle over a smaller sub-content line just below it, whatever the row's height: the delivery-way
// row of order confirmation and the invoice row of order detail. The callers set the texts and the
// height. Made with make(); main thread only.
class OrderSubContentTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    // The two lines back onto the row's middle, the content line above it and the sub-content line
    // below, whatever height the caller gives the row (a caller's transform is kept).
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void setTitleLabel(std::shared_ptr<UILabel> label) { titleLabel_ = std::move(label); }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    void setContentLabel(std::shared_ptr<UILabel> label) { contentLabel_ = std::move(label); }
    const std::shared_ptr<UILabel>& subContentLabel() const { return subContentLabel_; }
    void setSubContentLabel(std::shared_ptr<UILabel> label) { subContentLabel_ = std::move(label); }

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<UILabel> subContentLabel_;
};
