#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/NSTextAttributes.h"
#include "platform/uikit/UIView.h"

class UIBarButtonItem;
class UIColor;
class UIImage;
class UINavigationController;
class UINavigationItem;

// The phone's numbers (Compact is the landscape phone bar).
enum class UIBarMetrics : int { Default = 0, Compact = 1 };

// The bar of a navigation controller: a stack of navigation items of which it shows the top one (its
// title or title view, its side items, and a back button for the item below).
//
// Looks: what a bar does not set itself comes from appearance(), the look every bar shares (the app
// sets it once at launch). Background: the image for the default metrics stretched over the bar,
// else the bar tint colour, else a light grey; under a status bar (a navigation controller's bar) the
// background reaches up behind it. Below the bar runs the shadow image, or a thin grey line when none is
// set; an empty image draws nothing. Title: titleTextAttributes' font (bold system 17 when none) and
// colour (black when none), centred. Title and image items and the back button are drawn in the tint
// colour (the phone's blue when none).
class UINavigationBar : public UIView {
public:
    // The screen's width and the bar's height, at the origin.
    void init() override;
    void initWithFrame(CGRect frame) override;

    // The shared look; values set on it hold for every bar that has not set its own.
    static UINavigationBar& appearance();
    // Between tests: the shared look cleared.
    static void resetAppearance();

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    // The animated flag is accepted; the bar shows the new top at once.
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
    std::shared_ptr<UINavigationItem> topItem() const;
    std::shared_ptr<UINavigationItem> backItem() const;

    std::shared_ptr<UIColor> tintColor() const;
    void setTintColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> barTintColor() const;
    void setBarTintColor(std::shared_ptr<UIColor> color);
    bool isTranslucent() const;
    void setTranslucent(bool translucent);
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics);
    std::shared_ptr<UIImage> shadowImage() const;
    void setShadowImage(std::shared_ptr<UIImage> image);
    NSTextAttributes titleTextAttributes() const;
    void setTitleTextAttributes(NSTextAttributes attributes);

    CGSize sizeThatFits(CGSize size) const override;   // 44 high
    void layoutSubviews() override;

private:
    class BackgroundView;
    class TitleView;
    class ItemView;
    friend class UINavigationController;
    friend class UINavigationItem;
    friend class UIBarButtonItem;

    void itemsDidChange();
    void lookDidChange();
    void layOutItems();
    // Places an item's view from x towards the middle (leftwards for the right side) and moves x on.
    void placeItem(const std::shared_ptr<UIBarButtonItem>& item, CGFloat& x, bool fromLeft,
                   std::vector<std::shared_ptr<UIView>>& placed);
    bool drawsDefaultShadow() const;
    // How far the background reaches up behind the status bar.
    void setTopExtension(CGFloat extension);
    void setNavigationController(const std::weak_ptr<UINavigationController>& controller) { controller_ = controller; }
    void backButtonTapped();
    const UINavigationBar* fallback() const;

    std::vector<std::shared_ptr<UINavigationItem>> items_;
    std::shared_ptr<UIColor> tintColor_;
    std::shared_ptr<UIColor> barTintColor_;
    std::optional<bool> translucent_;
    std::map<UIBarMetrics, std::shared_ptr<UIImage>> backgroundImages_;
    std::optional<std::shared_ptr<UIImage>> shadowImage_;
    std::optional<NSTextAttributes> titleTextAttributes_;
    CGFloat topExtension_ = 0;
    std::weak_ptr<UINavigationController> controller_;

    // The bar's own parts.
    std::shared_ptr<BackgroundView> backgroundView_;
    std::shared_ptr<TitleView> titleLabel_;
    std::shared_ptr<ItemView> backButton_;
    // The views on the bar now besides the background: ours (title, back button, title and image items)
    // and the app's (custom views, title view).
    std::vector<std::shared_ptr<UIView>> shownViews_;
    std::map<const UIBarButtonItem*, std::shared_ptr<ItemView>> drawnItemViews_;
};
