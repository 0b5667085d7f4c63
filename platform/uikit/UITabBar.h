#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class UIColor;
class UITabBarController;
class UITabBarItem;

// The bar of a tab bar controller, 49 points high: its items side by side in equal widths over a
// light grey background (the bar tint colour when set) with a thin line along the top. The selected
// item's title is drawn in the tint colour (the phone's blue when none), the others in grey; badges
// are red with white text at an item's top right. A tap on an item asks the tab bar controller to
// select its tab.
class UITabBar : public UIView {
public:
    static constexpr CGFloat kTabBarHeight = 49;

    // Along the bottom of the main screen.
    void init() override;

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool animated = false);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selectedItem_.lock(); }
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);

    std::shared_ptr<UIColor> tintColor() const { return tintColor_; }
    void setTintColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::shared_ptr<UIColor> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    CGSize sizeThatFits(CGSize size) const override;   // 49 high
    void drawRect(CGContext& context, CGRect rect) override;
    // Taps end here rather than travelling on to the controller.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    friend class UITabBarController;
    friend class UITabBarItem;

    CGRect itemRect(size_t index) const;

    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::weak_ptr<UITabBarItem> selectedItem_;
    std::shared_ptr<UIColor> tintColor_;
    std::shared_ptr<UIColor> barTintColor_;
    bool translucent_ = true;
    std::weak_ptr<UITabBarController> controller_;
};
