/*
 * Stacks a cell's views: the background at the back, the selected background above it, the content
 * view over both. The setters for the selected and highlighted states store a flag and leave it to
 * updateBackgrounds to attach or detach the selected background. initWithFrame has to run first,
 * because layoutSubviews uses the content view without a null check.
 */
#include "platform/uikit/UICollectionViewCell.h"

#include "platform/graphics/UIColor.h"

void UICollectionViewCell::initWithFrame(CGRect frame) {
    UICollectionReusableView::initWithFrame(frame);
    contentView_ = make<UIView>(&UIView::initWithFrame, bounds());
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void UICollectionViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    if (view == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        // Index 0 puts it behind the content view and also behind a selected background that is
        // already showing.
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
    const bool shown = selected_ || highlighted_;
    // The superview tells whether it is already showing, so going from highlighted to selected
    // does not insert it twice.
    if (shown && !selectedBackgroundView_->superview()) {
        selectedBackgroundView_->setFrame(bounds());
        insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
    } else if (!shown && selectedBackgroundView_->superview()) {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void UICollectionViewCell::prepareForReuse() {
    UICollectionReusableView::prepareForReuse();
    // Written directly, not through the virtual setters, so a subclass's overrides of those are
    // not called here.
    highlighted_ = selected_ = false;
    updateBackgrounds();
}

void UICollectionViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
}
