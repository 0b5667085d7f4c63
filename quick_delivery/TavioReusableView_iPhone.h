#pragma once

#include <memory>

#include "platform/uikit/UICollectionReusableView.h"

class UILabel;

// A section header of the quick-delivery category grid: the section's title on the left.
class TavioReusableView_iPhone : public UICollectionReusableView {
public:
    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
};
