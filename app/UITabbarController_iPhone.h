#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITabBarController.h"

class UIButton;
class UIColor;
class UIControl;
class UIImage;
class UILabel;
class UIView;

// The application's root screen after the splash: tabs of the types the server configures (home,
// coupons, a web page, cart, account), in its order, with their icons cut from one sprite picture. It
// hides the system tab bar and lays its own strip of buttons over it, with the cart badge on the cart
// tab, and remembers at which position each tab type sits so that pushes and links can select a tab
// by type. Tab screens of other features are made by class name; a type whose screen is not in the
// program gets an empty screen in its place, so the strip keeps its layout. Made with make(); main
// thread only.
class UITabbarController_iPhone : public UITabBarController {
public:
    // The index of a tab type the shell has no tab of.
    static constexpr NSInteger kNoTab = 999;
    // The sprite cells of the built-in layout: home, coupon, cart, account, normal and selected each.
    static constexpr int kBuiltInIconCells = 8;
    static constexpr unsigned kDefaultStripColor = 0xF9F9F9;
    static constexpr CGFloat kCartBadgeSize = 16;
    // The badge's centre from the middle of the cart button's top.
    static constexpr CGFloat kCartBadgeOffsetX = 15;
    static constexpr CGFloat kCartBadgeOffsetY = 10;

    ~UITabbarController_iPhone() override;
    void didReceiveMemoryWarning() override;
    void init() override;
    void loadView() override;
    // Shows the cart count.
    void viewDidLoad() override;

    // The system selection; the strip marks the button of the index when it has one.
    void setSelectedIndex(NSUInteger index) override;

    // Per tab: normal icon, selected icon, title. Once the three have as many entries, the strip is
    // built.
    const std::vector<std::shared_ptr<UIImage>>& iconList() const { return iconList_; }
    void setIconList(const std::vector<std::shared_ptr<UIImage>>& iconList);
    const std::vector<std::shared_ptr<UIImage>>& selectedIconList() const { return selectedIconList_; }
    void setSelectedIconList(const std::vector<std::shared_ptr<UIImage>>& selectedIconList);
    const std::vector<std::string>& titleList() const { return titleList_; }
    void setTitleList(const std::vector<std::string>& titleList);

    // A strip button's tap selects its tab.
    void tabBarItemAction(UIControl& sender);
    // Builds the strip from the three lists.
    void reloadTabbarItems();

    // Title colours of the strip's buttons for the normal, highlighted and selected states, and the
    // strip's background; nullptr gives the built-in colours.
    const std::shared_ptr<UIColor>& titleColor() const { return titleColor_; }
    void setTitleColor(const std::shared_ptr<UIColor>& color);
    const std::shared_ptr<UIColor>& highlightTitleColor() const { return highlightTitleColor_; }
    void setHighlightTitleColor(const std::shared_ptr<UIColor>& color);
    const std::shared_ptr<UIColor>& selectedTitleColor() const { return selectedTitleColor_; }
    void setSelectedTitleColor(const std::shared_ptr<UIColor>& color);
    const std::shared_ptr<UIColor>& tabbarBackgroundColor() const { return tabbarBackgroundColor_; }
    void setTabbarBackgroundColor(const std::shared_ptr<UIColor>& color);

    // The strip in place, or slid down by its own height.
    void showTabbarAnimated(bool animated);
    void hideTabbarAnimated(bool animated);

    // Builds the tabs from a cached tab configuration {"version", "navs", "background_color", "img"}
    // whose sprite is in the picture cache; otherwise (nil, no tabs, sprite not cached yet) the
    // built-in four tabs, fetching the sprite for the next launch. Called once.
    void loadPageControllersWithConfig(const Value& config);
    // The cart badge from the application delegate's cart counts.
    void updateShoppingCartQuantity();

    // Strip positions of the tab types "home", "coupon", "web", "cart" and "my"; kNoTab for a type
    // the shell has no tab of.
    NSInteger tabbarIndexHome() const { return tabbarIndexHome_; }
    void setTabbarIndexHome(NSInteger index) { tabbarIndexHome_ = index; }
    NSInteger tabbarIndexCoupon() const { return tabbarIndexCoupon_; }
    void setTabbarIndexCoupon(NSInteger index) { tabbarIndexCoupon_ = index; }
    NSInteger tabbarIndexEvent() const { return tabbarIndexEvent_; }
    void setTabbarIndexEvent(NSInteger index) { tabbarIndexEvent_ = index; }
    NSInteger tabbarIndexShoppingCart() const { return tabbarIndexShoppingCart_; }
    void setTabbarIndexShoppingCart(NSInteger index) { tabbarIndexShoppingCart_ = index; }
    NSInteger tabbarIndexMy() const { return tabbarIndexMy_; }
    void setTabbarIndexMy(NSInteger index) { tabbarIndexMy_ = index; }

    // The strip and the badge, once built.
    const std::shared_ptr<UIView>& tabbarContainer() const { return tabbarContainer_; }
    const std::shared_ptr<UILabel>& cartQuantityLabel() const { return cartQuantityLabel_; }
    // The strip's buttons, in tab order.
    std::vector<std::shared_ptr<UIButton>> tabbarButtons() const;

private:
    void reloadIfComplete();
    std::shared_ptr<UIViewController> tabScreen(const std::string& className) const;
    std::shared_ptr<UIViewController> webTabScreen(const Value& record) const;
    void fetchSpriteForNextLaunch(const std::string& key) const;
    void loadBuiltInLayout();

    std::shared_ptr<UIView> tabbarContainer_;
    std::shared_ptr<UILabel> cartQuantityLabel_;
    std::shared_ptr<UIView> topLine_;
    NSInteger tabbarIndexHome_ = 0;
    NSInteger tabbarIndexCoupon_ = 0;
    NSInteger tabbarIndexEvent_ = 0;
    NSInteger tabbarIndexShoppingCart_ = 0;
    NSInteger tabbarIndexMy_ = 0;
    std::vector<std::shared_ptr<UIImage>> iconList_;
    std::vector<std::shared_ptr<UIImage>> selectedIconList_;
    std::vector<std::string> titleList_;
    std::shared_ptr<UIColor> titleColor_;
    std::shared_ptr<UIColor> highlightTitleColor_;
    std::shared_ptr<UIColor> selectedTitleColor_;
    std::shared_ptr<UIColor> tabbarBackgroundColor_;
};
