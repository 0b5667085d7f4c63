/*
 * Each setter here stores its value and then asks the bar, which the item holds weakly, to redraw;
 * an item without a bar just keeps the value.
 */
#include "platform/uikit/UITabBarItem.h"

#include "platform/uikit/UITabBar.h"

void UITabBarItem::changed() {
    if (auto bar = bar_.lock()) bar->setNeedsDisplay();
}

void UITabBarItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void UITabBarItem::setImage(std::shared_ptr<UIImage> image) {
    image_ = std::move(image);
    changed();
}

void UITabBarItem::setSelectedImage(std::shared_ptr<UIImage> image) {
    selectedImage_ = std::move(image);
    changed();
}

void UITabBarItem::setBadgeValue(std::string value) {
    badgeValue_ = std::move(value);
    changed();
}
