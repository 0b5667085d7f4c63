#pragma once

#include <memory>

#include "platform/uikit/UICollectionReusableView.h"

// One item of a collection view. Content goes into the content view, which fills the cell; the
// background view lies behind it, and the selected background view (none unless set) shows while the
// cell is selected or highlighted.
class UICollectionViewCell : public UICollectionReusableView {
public:
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIView> contentView() const { return contentView_; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void updateBackgrounds();

    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
