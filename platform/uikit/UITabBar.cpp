/*
 * Draws a row of tab items and turns a lifted finger into the index of the item under it. Drawing
 * and hit testing both take their geometry from itemRect, so a change there moves the two
 * together. A tap does not touch the selection here: it is handed to the controller, and the
 * highlight follows selectedItem_, which setSelectedItem stores. The setters keep their value and
 * request a redraw, and drawRect reads the items' titles, images and badges afresh each time.
 */
#include "platform/uikit/UITabBar.h"

#include <algorithm>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"

namespace {

constexpr CGFloat kImageBoxTop = 3;
constexpr CGFloat kImageBoxHeight = 30;
constexpr CGFloat kBadgeHeight = 18;

// Centres the text on the given point: the layout is measured first, then drawn from a top left
// half its size up and to the left.
void drawText(CGContext& context, const std::string& text, const std::shared_ptr<UIFont>& font,
              const std::shared_ptr<UIColor>& color, CGPoint centre) {
    NSTextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    TextLayout layout(NSAttributedString(text, attributes));
    const CGSize size = layout.size();
    context.drawTextLayout(layout, CGPointMake(centre.x - size.width / 2, centre.y - size.height / 2));
}

}  // namespace

void UITabBar::init() {
    initWithFrame(CGRectMake(0, UIScreen::mainScreen()->bounds().size.height - kTabBarHeight,
                             UIScreen::mainScreen()->bounds().size.width, kTabBarHeight));
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool /*animated*/) {
    items_ = std::move(items);
    const auto me = sharedAs<UITabBar>();
    for (const auto& item : items_) item->bar_ = me;
    // A selection that is also among the new items survives the change; one that is not is
    // cleared, even if something else still keeps that item alive.
    if (auto selected = selectedItem(); selected && std::find(items_.begin(), items_.end(), selected) == items_.end()) {
        selectedItem_.reset();
    }
    setNeedsDisplay();
}

void UITabBar::setSelectedItem(const std::shared_ptr<UITabBarItem>& item) {
    selectedItem_ = item;
    setNeedsDisplay();
}

void UITabBar::setTintColor(std::shared_ptr<UIColor> color) {
    tintColor_ = std::move(color);
    setNeedsDisplay();
}

void UITabBar::setBarTintColor(std::shared_ptr<UIColor> color) {
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

CGSize UITabBar::sizeThatFits(CGSize size) const {
    // A width of zero or less means the bar keeps its present width; the proposed height is
    // ignored.
    return CGSizeMake(size.width > 0 ? size.width : bounds().size.width, kTabBarHeight);
}

CGRect UITabBar::itemRect(size_t index) const {
    const CGRect bounds = this->bounds();
    // The check for no items avoids dividing by zero. With five items on a 320-point bar each is
    // 64 wide, and index 2 starts at 128.
    const CGFloat width = items_.empty() ? 0 : bounds.size.width / items_.size();
    return CGRectMake(width * index, 0, width, bounds.size.height);
}

void UITabBar::drawRect(CGContext& context, CGRect /*rect*/) {
    const CGRect bounds = this->bounds();
    context.setFillColor(barTintColor_ ? barTintColor_ : UIColor::colorWithWhite(0.97, 1));
    context.fillRect(bounds);
    context.setFillColor(UIColor::colorWithWhite(0, 0.3));
    context.fillRect(CGRectMake(0, 0, bounds.size.width, 0.5));

    const auto selected = selectedItem();
    const auto tint = tintColor_ ? tintColor_ : UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
    const auto titleFont = UIFont::systemFontOfSize(10);
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        const CGRect rect = itemRect(i);
        const CGFloat middle = CGRectGetMidX(rect);
        const bool isSelected = item == selected;
        // A selected item without a selected image of its own falls back to its ordinary one.
        const auto image = isSelected && item->selectedImage() ? item->selectedImage() : item->image();
        if (image) {
            const CGSize size = image->size();
            // Images are drawn at their own size, not scaled, and centred in a box from 3 to 33
            // points down: one 25 high starts at 3 + 2.5 = 5.5.
            image->drawInRect(CGRectMake(middle - size.width / 2, kImageBoxTop + (kImageBoxHeight - size.height) / 2,
                                         size.width, size.height));
        }
        if (!item->title().empty()) {
            // This is the middle of the title: 41 on a 49-point bar, below the image, or 24.5 when
            // the title stands alone.
            const CGFloat y = image ? rect.size.height - 8 : rect.size.height / 2;
            drawText(context, item->title(), titleFont, isSelected ? tint : UIColor::colorWithWhite(0.57, 1),
                     CGPointMake(middle, y));
        }
        if (!item->badgeValue().empty()) {
            const auto badgeFont = UIFont::systemFontOfSize(13);
            NSTextAttributes attributes;
            attributes.font = badgeFont;
            // The badge is never narrower than it is high, so a short value gets a circle; text 24
            // wide gets a 34-point pill, 5 points spare on each side.
            const CGFloat width = std::max(kBadgeHeight, TextLayout(NSAttributedString(item->badgeValue(), attributes)).size().width + 10);
            const CGRect badge = CGRectMake(middle + 6, 2, width, kBadgeHeight);
            context.setFillColor(UIColor::colorWithRed(1, 0.23, 0.19, 1));
            context.beginPath();
            context.addRoundedRect(badge, kBadgeHeight / 2);
            context.fillPath();
            drawText(context, item->badgeValue(), badgeFont, UIColor::whiteColor(),
                     CGPointMake(CGRectGetMidX(badge), CGRectGetMidY(badge)));
        }
    }
}

void UITabBar::touchesBegan(const UITouchSet&, UIEvent*) {}

void UITabBar::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    // Only the first touch of the set counts, and it is placed where it lifted, so a finger that
    // slid along the bar picks the item it ended on.
    const CGPoint point = touches.front()->locationInView(sharedAs<UIView>());
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!CGRectContainsPoint(itemRect(i), point)) continue;
        // The controller is held weakly; once it is gone, a tap does nothing.
        if (auto controller = controller_.lock()) controller->tabBarItemTapped(i);
        return;
    }
}
