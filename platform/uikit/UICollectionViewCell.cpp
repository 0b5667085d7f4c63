#include "platform/uikit/UICollectionViewCell.h"

#include "platform/graphics/UIColor.h"

UICollectionViewCell::UICollectionViewCell() : UICollectionViewCell(CGRectZero) {}

UICollectionViewCell::UICollectionViewCell(CGRect frame)
    : UICollectionReusableView(frame), contentView_(std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height))) {
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

// A view takes subviews only once it is shared, so the cell's own go in on first use.
void UICollectionViewCell::ensureSubviews() {
    if (contentView_->superview()) return;
    contentView_->setFrame(bounds());
    insertSubview(contentView_, 0);
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) sendSubviewToBack(selectedBackgroundView_);
    if (backgroundView_ && backgroundView_->superview().get() == this) sendSubviewToBack(backgroundView_);
}

void UICollectionViewCell::didMoveToSuperview() {
    UICollectionReusableView::didMoveToSuperview();
    ensureSubviews();
}

void UICollectionViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    if (view == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    ensureSubviews();
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
}

void UICollectionViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (view == selectedBackgroundView_) return;
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    updateBackgrounds();
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateBackgrounds();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateBackgrounds();
}

void UICollectionViewCell::updateBackgrounds() {
    if (!selectedBackgroundView_) return;
    ensureSubviews();
    const bool shown = selected_ || highlighted_;
    if (shown && !selectedBackgroundView_->superview()) {
        selectedBackgroundView_->setFrame(bounds());
        insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
    } else if (!shown && selectedBackgroundView_->superview()) {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void UICollectionViewCell::prepareForReuse() {
    UICollectionReusableView::prepareForReuse();
    highlighted_ = selected_ = false;
    updateBackgrounds();
}

void UICollectionViewCell::layoutSubviews() {
    ensureSubviews();
    contentView_->setFrame(bounds());
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
}
