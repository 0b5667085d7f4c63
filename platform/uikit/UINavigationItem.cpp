/*
 * Holds what a navigation bar shows for one controller and tells the bar whenever it changes. Each
 * setter stores the new value first and then goes through changed(), so a bar that reads the item
 * back during that call finds the new state.
 */
#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"

void UINavigationItem::changed() {
    // An item no bar holds, or whose bar is gone, just keeps its values.
    if (auto bar = bar_.lock()) bar->itemsDidChange();
}

void UINavigationItem::setTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    // Compared by pointer: changing the inside of the same view and setting it again does not
    // reach the bar.
    if (view == titleView_) return;
    titleView_ = std::move(view);
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const {
    return leftItems_.empty() ? nullptr : leftItems_.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    // A null item leaves the list empty, which clears the whole side.
    if (item) items.push_back(std::move(item));
    setLeftBarButtonItems(std::move(items), animated);
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool /*animated*/) {
    leftItems_ = std::move(items);
    // Lists are not compared, so even an equal one notifies the bar.
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const {
    return rightItems_.empty() ? nullptr : rightItems_.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (item) items.push_back(std::move(item));
    setRightBarButtonItems(std::move(items), animated);
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool /*animated*/) {
    rightItems_ = std::move(items);
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool /*animated*/) {
    if (hides == hidesBackButton_) return;
    hidesBackButton_ = hides;
    changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
    backItem_ = std::move(item);
    changed();
}
