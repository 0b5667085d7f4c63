/*
 * Holds what a navigation bar shows for one item and runs the item's action when it is tapped. The
 * setters for what is drawn store the value and then tell the bar, if one is attached. Target and
 * action are only read at the time of a tap, so changing them leaves the bar alone.
 */
#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UINavigationBar.h"

namespace {

// A weak_ptr that was never given an object shares ownership with nothing.
bool wasGiven(const std::weak_ptr<void>& target) {
    // owner_before compares control blocks, which a weak_ptr keeps after its object dies. An
    // expired target therefore still counts as given, where expired() would answer the same for
    // both cases.
    const std::weak_ptr<void> none;
    return target.owner_before(none) || none.owner_before(target);
}

}  // namespace

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const std::weak_ptr<void>& target,
                                 Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {
    setTarget(target);
}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                 const std::weak_ptr<void>& target, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {
    setTarget(target);
}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, const std::weak_ptr<void>& target, Action action)
    : systemItem_(systemItem), action_(std::move(action)) {
    setTarget(target);
}

void UIBarButtonItem::changed() {
    if (auto bar = bar_.lock()) bar->itemsDidChange();
}

void UIBarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void UIBarButtonItem::setImage(std::shared_ptr<UIImage> image) {
    image_ = std::move(image);
    changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    style_ = style;
    changed();
}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view) {
    customView_ = std::move(view);
    changed();
}

void UIBarButtonItem::setWidth(CGFloat width) {
    width_ = width;
    changed();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void UIBarButtonItem::setTintColor(std::shared_ptr<UIColor> color) {
    tintColor_ = std::move(color);
    changed();
}

void UIBarButtonItem::setTarget(const std::weak_ptr<void>& target) {
    target_ = target;
    // Kept apart from target_, because a failed lock alone cannot tell "gone" from "never given".
    targeted_ = wasGiven(target);
}

void UIBarButtonItem::sendAction() {
    if (!enabled_ || !action_) return;
    // Keeps the target alive while its action runs.
    const auto target = target_.lock();
    if (targeted_ && !target) return;
    // The copy keeps the callable alive should the action replace itself through setAction on this
    // item.
    auto action = action_;
    action(*this);
}
