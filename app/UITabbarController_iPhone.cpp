/*
 * Builds the tabbed root screen and keeps its strip of buttons in step with the selected tab.
 * loadPageControllersWithConfig() turns a configuration and a cached sprite into screens and icon
 * cells, or hands over to loadBuiltInLayout(); both record the tab positions, install the screens
 * and then fill the title and icon lists. The setter that brings the three lists to equal length
 * runs reloadTabbarItems(), which makes the strip or replaces its buttons. Taps return through
 * tabBarItemAction() to setSelectedIndex(). Positions must be set before the lists, and a tab
 * selected after them.
 */
#include "app/UITabbarController_iPhone.h"

#include <cmath>
#include <cstdlib>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "app/AppDelegate.h"
#include "app/LaunchPictures.h"
#include "common/BaseViewController_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/SystemVersion.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationControllerDelegate.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBar.h"

namespace {

// Found by name, as every screen of the app is.
[[maybe_unused]] const bool registered = Class::registerClass<UITabbarController_iPhone>("UITabbarController_iPhone");

// The length of the platform's own view animations when none is given.
constexpr double kStripAnimationDuration = 0.2;

// Must agree with the branches in loadPageControllersWithConfig(): the last one there takes
// whatever is not home, coupon, cart or my as a web page, so a type added only here would open as
// one.
bool isKnownTabType(const std::string& type) {
    return type == "home" || type == "coupon" || type == "cart" || type == "my" || type == "web";
}

// "#rrggbb" or six hexadecimal digits, as the colour code reader takes them; anything else is no
// colour, and the strip is then clear.
std::shared_ptr<UIColor> stripColor(const std::string& code) {
    // The length is tested before substr(), where size() - 6 would wrap round for a shorter code
    // and make substr() throw. Both "#f9f9f9" and "f9f9f9" leave the digits f9f9f9.
    if (code.size() != 6 && code.size() != 7) return UIColor::clearColor();
    const std::string digits = code.substr(code.size() - 6);
    // isxdigit() takes only unsigned char values and EOF, so a byte above 127 has to be converted
    // before the call.
    for (const char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return UIColor::clearColor();
    return KZLibraries::colorWithCode(code);
}

// One sprite cell, or a clear picture of the cell's size when the sprite has no such part.
std::shared_ptr<UIImage> spriteCell(const std::shared_ptr<UIImage>& sprite, CGRect cell) {
    // A cell that cannot be cut still yields an entry, so the icon lists keep one picture per tab,
    // as reloadIfComplete() needs.
    if (auto image = KZLibraries::imageInRect(sprite, cell)) return image;
    return KZLibraries::imageWithSolidColor(UIColor::clearColor(), cell.size, 1);
}

// Each tab gets its own navigation stack, so a push in one tab leaves the others where they were.
// The application delegate becomes the stack's delegate only if it implements the navigation
// protocol; otherwise the cast gives null.
std::shared_ptr<UINavigationController> tabStack(const std::shared_ptr<UIViewController>& screen) {
    auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    stack->setDelegate(std::dynamic_pointer_cast<UINavigationControllerDelegate>(AppDelegate::sharedAppDelegate()));
    return stack;
}

}  // namespace

UITabbarController_iPhone::~UITabbarController_iPhone() = default;

void UITabbarController_iPhone::didReceiveMemoryWarning() { UITabBarController::didReceiveMemoryWarning(); }

void UITabbarController_iPhone::init() { UITabBarController::init(); }

void UITabbarController_iPhone::loadView() {
    UITabBarController::loadView();
    // The root shell covers the whole screen from the start, status bar included, as the phone makes
    // a tab bar controller's view; the strip, sized by the bar and stretching with the view, then has
    // the bar's height for good.
    view()->setFrame(UIScreen::mainScreen()->bounds());
}

void UITabbarController_iPhone::viewDidLoad() {
    UITabBarController::viewDidLoad();
    // The badge label is made by reloadTabbarItems(), so while there is no strip this call returns
    // without effect.
    updateShoppingCartQuantity();
}

// Each button compares its own tag with the index, so marking one also clears the one marked
// before. An index past the icon list, such as kNoTab, still goes to the system selection but
// leaves the marks as they were.
void UITabbarController_iPhone::setSelectedIndex(NSUInteger index) {
    UITabBarController::setSelectedIndex(index);
    if (index >= iconList_.size()) return;
    for (const auto& button : tabbarButtons()) button->setSelected(button->tag() == static_cast<NSInteger>(index));
}

// The lists are compared by picture pointer, not by pixels. Even an unchanged list rebuilds the
// strip when the three lengths agree.
void UITabbarController_iPhone::setIconList(const std::vector<std::shared_ptr<UIImage>>& iconList) {
    if (iconList != iconList_) iconList_ = iconList;
    reloadIfComplete();
}

void UITabbarController_iPhone::setSelectedIconList(const std::vector<std::shared_ptr<UIImage>>& selectedIconList) {
    if (selectedIconList != selectedIconList_) selectedIconList_ = selectedIconList;
    reloadIfComplete();
}

void UITabbarController_iPhone::setTitleList(const std::vector<std::string>& titleList) {
    if (titleList != titleList_) titleList_ = titleList;
    reloadIfComplete();
}

// Equal length is the only sign that the lists belong together. Starting from empty lists, four
// titles and then four icons give lengths 4, 4 and 0 and build nothing; the four selected icons
// then start a single build. Replacing one list by another of the same length rebuilds at once,
// with the other two as they stand. Three empty lists agree as well, and reloadTabbarItems() turns
// them away.
void UITabbarController_iPhone::reloadIfComplete() {
    if (iconList_.size() == selectedIconList_.size() && iconList_.size() == titleList_.size()) reloadTabbarItems();
}

void UITabbarController_iPhone::tabBarItemAction(UIControl& sender) {
    // A negative tag would become a huge index in the unsigned cast.
    if (sender.tag() >= 0) setSelectedIndex(static_cast<NSUInteger>(sender.tag()));
}

// Gives a list of its own, so a caller can remove buttons from the strip while going through it.
// The top line is an image view and the badge sits inside a button, so neither turns up here. Tab
// order holds because the buttons are added by rising index.
std::vector<std::shared_ptr<UIButton>> UITabbarController_iPhone::tabbarButtons() const {
    std::vector<std::shared_ptr<UIButton>> buttons;
    if (!tabbarContainer_) return buttons;
    for (const auto& subview : tabbarContainer_->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(subview)) buttons.push_back(std::move(button));
    return buttons;
}

// The strip, its top line and the badge are made once and kept, while the buttons are made anew on
// each run. New buttons start unselected, so a tab has to be selected after the build, as both
// layouts do.
void UITabbarController_iPhone::reloadTabbarItems() {
    // Also keeps the tab count from being zero where it divides the width below.
    if (iconList_.empty()) return;
    const auto root = view();
    if (!tabbarContainer_) {
        // The strip copies the frame of the system bar but goes into the root view, so hiding the
        // bar at the end does not hide the strip.
        tabbarContainer_ = make<UIView>(&UIView::initWithFrame, tabBar()->frame());
        tabbarContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        tabbarContainer_->setBackgroundColor(tabbarBackgroundColor_ ? tabbarBackgroundColor_
                                                                    : KZLibraries::colorWithHex(kDefaultStripColor));
        root->addSubview(tabbarContainer_);

        const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
        auto line = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(0, 0, screenWidth, 0.5));
        line->setImage(KZLibraries::imageWithSolidColor(StyleGuide_iPhone::highlightBackgroundColor(),
                                                        CGSizeMake(screenWidth, 0.5), 1));
        line->setContentMode(UIViewContentMode::Top);
        tabbarContainer_->addSubview(line);
        topLine_ = line;

        cartQuantityLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, kCartBadgeSize, kCartBadgeSize));
        cartQuantityLabel_->setBackgroundColor(StyleGuide_iPhone::redTextColor());
        cartQuantityLabel_->layer()->setCornerRadius(kCartBadgeSize / 2);
        cartQuantityLabel_->setClipsToBounds(true);
        cartQuantityLabel_->setTextAlignment(NSTextAlignment::Center);
        cartQuantityLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
        cartQuantityLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
        // Stays hidden until updateShoppingCartQuantity() finds a count of at least one.
        cartQuantityLabel_->setHidden(true);
        cartQuantityLabel_->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    } else {
        // The lists were completed again: the new buttons replace those of the first run.
        for (const auto& button : tabbarButtons()) button->removeFromSuperview();
    }

    const auto count = static_cast<CGFloat>(iconList_.size());
    // Four tabs in a root view 320 points wide get 80 points each and start at 0, 80, 160 and 240.
    const CGFloat width = root->bounds().size.width / count;
    const CGFloat height = tabbarContainer_->bounds().size.height;
    // Colours set before the strip existed are picked up here, since the setters can recolour only
    // buttons that are already there.
    const auto normalColor = titleColor_ ? titleColor_ : StyleGuide_iPhone::darkTextColor();
    const auto highlightedColor = highlightTitleColor_ ? highlightTitleColor_ : StyleGuide_iPhone::highlightedDarkTextColor();
    const auto selectedColor = selectedTitleColor_ ? selectedTitleColor_ : StyleGuide_iPhone::redTextColor();
    // The controller owns the strip, the strip its buttons, and each button its tap closure. A
    // shared pointer in that closure would close the ring and keep the controller alive.
    std::weak_ptr<UITabbarController_iPhone> weakSelf = sharedAs<UITabbarController_iPhone>();

    for (size_t i = 0; i < iconList_.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(width * static_cast<CGFloat>(i), 0, width, height));
        // The tag ties the button to its tab: the tap reads it and setSelectedIndex() compares it.
        button->setTag(static_cast<NSInteger>(i));
        button->setImage(iconList_[i], UIControlStateNormal);
        button->setImage(selectedIconList_[i], UIControlStateSelected);
        button->setTitle(titleList_[i], UIControlStateNormal);
        button->setTitleColor(normalColor, UIControlStateNormal);
        button->setTitleColor(highlightedColor, UIControlStateHighlighted);
        button->setTitleColor(selectedColor, UIControlStateSelected);
        if (!titleList_[i].empty()) {
            const auto font = StyleGuide_iPhone::summaryFontStyle();
            button->titleLabel()->setFont(font);
            button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
            button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
            const CGFloat titleWidth = sizeWithFont(titleList_[i], font).width;
            // Both insets count from the top left corner chosen above. In a button 80 points wide
            // with a title of 24, the title's left inset is 56 / 2 - 20 = 8 and the picture's is
            // (80 - 20) / 2 = 30.
            button->setTitleEdgeInsets(UIEdgeInsetsMake(30, std::fabs(width - titleWidth) / 2 - 20, 0, 0));
            button->setImageEdgeInsets(UIEdgeInsetsMake(6, (width - 20) / 2, 0, 0));
        } else {
            button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Center);
            button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
            button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 0));
            button->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 0));
        }
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        button->setContentMode(UIViewContentMode::ScaleAspectFit);
        button->setAdjustsImageWhenHighlighted(false);
        // Keeps two fingers from pressing two tabs at the same time.
        button->setExclusiveTouch(true);
        button->addTarget(
            weakSelf,
            [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->tabBarItemAction(sender);
            },
            UIControlEventTouchUpInside);
        // The cart position must be known before the build; with kNoTab no button matches and the
        // badge is not placed. On a rebuild the label, still held by its member after the old
        // button has gone, moves to the new one. In an 80-point button its centre is 55 across and
        // 10 down, so it covers 47 to 63 and 2 to 18.
        if (static_cast<NSInteger>(i) == tabbarIndexShoppingCart_) {
            cartQuantityLabel_->setCenter(CGPointMake(width / 2 + kCartBadgeOffsetX, kCartBadgeOffsetY));
            button->addSubview(cartQuantityLabel_);
        }
        tabbarContainer_->addSubview(button);
    }
    // The buttons are as high as the strip and were added after the line, so they would lie over
    // it.
    tabbarContainer_->bringSubviewToFront(topLine_);
    tabBar()->setHidden(true);
}

// Colours are compared by pointer, so an equal colour in another object is applied again. Without
// a strip the colour is only stored for the build. The next two setters work the same way for
// their own button state.
void UITabbarController_iPhone::setTitleColor(const std::shared_ptr<UIColor>& color) {
    if (color == titleColor_) return;
    titleColor_ = color;
    for (const auto& button : tabbarButtons()) button->setTitleColor(color, UIControlStateNormal);
}

void UITabbarController_iPhone::setHighlightTitleColor(const std::shared_ptr<UIColor>& color) {
    if (color == highlightTitleColor_) return;
    highlightTitleColor_ = color;
    for (const auto& button : tabbarButtons()) button->setTitleColor(color, UIControlStateHighlighted);
}

void UITabbarController_iPhone::setSelectedTitleColor(const std::shared_ptr<UIColor>& color) {
    if (color == selectedTitleColor_) return;
    selectedTitleColor_ = color;
    for (const auto& button : tabbarButtons()) button->setTitleColor(color, UIControlStateSelected);
}

void UITabbarController_iPhone::setTabbarBackgroundColor(const std::shared_ptr<UIColor>& color) {
    if (color == tabbarBackgroundColor_) return;
    tabbarBackgroundColor_ = color;
    // Before the first build the colour is only stored, and the build then prefers it to
    // kDefaultStripColor.
    if (tabbarContainer_) tabbarContainer_->setBackgroundColor(color);
}

// Clears the shift made by hideTabbarAnimated(). Both work through the transform and leave the
// frame alone, so the strip returns to its laid-out place.
void UITabbarController_iPhone::showTabbarAnimated(bool animated) {
    const auto strip = tabbarContainer_;
    if (!strip) return;
    auto apply = [strip] { strip->setTransform(CGAffineTransformIdentity); };
    if (animated)
        UIView::animateWithDuration(kStripAnimationDuration, apply);
    else
        apply();
}

void UITabbarController_iPhone::hideTabbarAnimated(bool animated) {
    const auto strip = tabbarContainer_;
    if (!strip) return;
    // A transform does not change the bounds, so a second hide puts the strip in the same place
    // and not one height further down. A strip 49 points high moves by 49.
    auto apply = [strip] { strip->setTransform(CGAffineTransformMakeTranslation(0, strip->bounds().size.height)); };
    // Beginning from the current state lets a hide that interrupts a show go on from where the
    // strip is seen at that moment.
    if (animated)
        UIView::animateWithDuration(kStripAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState, apply, nullptr);
    else
        apply();
}

std::shared_ptr<UIViewController> UITabbarController_iPhone::tabScreen(const std::string& className) const {
    const auto screenClass = NSClassFromString(className);
    if (auto screen = screenClass ? screenClass->makeAs<UIViewController>() : nullptr) return screen;
    // The feature is not in the program: an empty screen keeps the tab, its icons and its index.
    return make<BaseViewController_iPhone>();
}

// The cast also sorts out the empty screen tabScreen() gives in place of a web screen: it has no
// address or title to fill and is returned as it is.
std::shared_ptr<UIViewController> UITabbarController_iPhone::webTabScreen(const Value& record) const {
    const auto screen = tabScreen("WebViewController_iPhone");
    if (const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(screen)) {
        page->setLinkUrl(record["url"].stringValue());
        page->setTitleString(record["title"].stringValue());
    }
    return screen;
}

void UITabbarController_iPhone::loadPageControllersWithConfig(const Value& config) {
    const std::string spriteKey = config["img"].stringValue();
    // Only the disk cache is asked, so a sprite not stored yet counts as missing instead of being
    // waited for.
    const auto sprite = spriteKey.empty() ? nullptr : KZImageCache::sharedImageCache()->imageFromDiskCacheForKey(spriteKey);
    const Value navs = config["navs"];
    // Turning away an empty tab list here also keeps the cell width below from dividing by zero.
    if (!sprite || !navs.isArray() || navs.count() == 0) {
        LaunchPictures::fetchForNextLaunch(spriteKey);
        loadBuiltInLayout();
        return;
    }

    std::vector<Value> records = navs.allValues();
    std::vector<std::shared_ptr<UIImage>> icons;
    std::vector<std::shared_ptr<UIImage>> selectedIcons;
    const CGSize spriteSize = sprite->size();
    // Each record has two neighbouring cells, normal then selected. With three records and a
    // sprite 300 points wide a cell is 50 wide, and the second record's cells start at 100 and
    // 150. Records of unknown types count here too and are dropped only after the cutting;
    // dropping them earlier would change the cell width and shift the icons.
    const CGFloat cellWidth = spriteSize.width / static_cast<CGFloat>(2 * records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        icons.push_back(spriteCell(sprite, CGRectMake(cellWidth * 2 * i, 0, cellWidth, spriteSize.height)));
        selectedIcons.push_back(spriteCell(sprite, CGRectMake(cellWidth * (2 * i + 1), 0, cellWidth, spriteSize.height)));
    }
    // Runs from the end, so an erase does not move entries still to be looked at, and the three
    // lists lose the same index and stay in step. The test comes before the decrement, which lets
    // the unsigned index stop after 0.
    for (size_t i = records.size(); i-- > 0;) {
        if (isKnownTabType(records[i]["type"].stringValue())) continue;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        icons.erase(icons.begin() + static_cast<std::ptrdiff_t>(i));
        selectedIcons.erase(selectedIcons.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // The members start at 0, which would read as the first tab, so types the configuration lacks
    // must be set to kNoTab. If a type comes twice, both tabs are made and the later position
    // stays: web pages at 1 and 3 leave 3.
    tabbarIndexHome_ = tabbarIndexCoupon_ = tabbarIndexEvent_ = tabbarIndexShoppingCart_ = tabbarIndexMy_ = kNoTab;
    std::vector<std::shared_ptr<UIViewController>> stacks;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string type = records[i]["type"].stringValue();
        const auto position = static_cast<NSInteger>(i);
        std::shared_ptr<UIViewController> screen;
        if (type == "home") {
            tabbarIndexHome_ = position;
            screen = tabScreen("HomeViewController_iPhone");
        } else if (type == "coupon") {
            tabbarIndexCoupon_ = position;
            screen = tabScreen("CouponListViewController_iPhone");
        } else if (type == "cart") {
            tabbarIndexShoppingCart_ = position;
            screen = tabScreen("ShoppingCartViewController_iPhone");
        } else if (type == "my") {
            tabbarIndexMy_ = position;
            screen = tabScreen("AccountViewController_iPhone");
        } else {
            // Only "web" gets here, as the unknown types were erased above.
            tabbarIndexEvent_ = position;
            screen = webTabScreen(records[i]);
        }
        stacks.push_back(tabStack(screen));
    }

    setViewControllers(stacks);
    // Empty titles choose the layout with the picture centred. On the first call the selected
    // icons complete the lists and start the build; the cart position is set by then, and the
    // buttons exist for the colours and the selection that follow.
    setTitleList(std::vector<std::string>(icons.size()));
    setIconList(icons);
    setSelectedIconList(selectedIcons);
    setSelectedTitleColor(StyleGuide_iPhone::redTextColor());
    setTabbarBackgroundColor(stripColor(config["background_color"].stringValue()));
    setSelectedIndex(0);
}

void UITabbarController_iPhone::loadBuiltInLayout() {
    // These positions, the class names below and the sprite's cells share one order, so a change
    // to one has to be made in all three.
    tabbarIndexHome_ = 0;
    tabbarIndexCoupon_ = 1;
    tabbarIndexEvent_ = kNoTab;
    tabbarIndexShoppingCart_ = 2;
    tabbarIndexMy_ = 3;
    std::vector<std::shared_ptr<UIViewController>> stacks;
    for (const char* name : {"HomeViewController_iPhone", "CouponListViewController_iPhone",
                             "ShoppingCartViewController_iPhone", "AccountViewController_iPhone"})
        stacks.push_back(tabStack(tabScreen(name)));

    const auto sprite = UIImage::imageNamed("icon_tabbar");
    const CGSize size = sprite ? sprite->size() : CGSizeZero;
    // A sprite 400 points wide gives cells of 50, and the cart, i = 2, takes those at 200 and 250.
    // Without the picture the cells have no area, yet four pairs still go into the lists.
    const CGFloat cellWidth = size.width / kBuiltInIconCells;
    std::vector<std::shared_ptr<UIImage>> icons;
    std::vector<std::shared_ptr<UIImage>> selectedIcons;
    for (int i = 0; i < kBuiltInIconCells / 2; ++i) {
        icons.push_back(spriteCell(sprite, CGRectMake(cellWidth * 2 * i, 0, cellWidth, size.height)));
        selectedIcons.push_back(spriteCell(sprite, CGRectMake(cellWidth * (2 * i + 1), 0, cellWidth, size.height)));
    }

    setViewControllers(stacks);
    setTitleList(std::vector<std::string>(icons.size()));
    setIconList(icons);
    setSelectedIconList(selectedIcons);
    setSelectedIndex(0);
}

// Reads the count at the moment of the call, so it has to be called again after the count changes.
// Without an application delegate the cart counts as empty.
void UITabbarController_iPhone::updateShoppingCartQuantity() {
    if (!cartQuantityLabel_) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    const NSInteger count = delegate ? delegate->cartNumInfo()["cart_num_mall"].integerValue() : 0;
    if (count < 1) {
        cartQuantityLabel_->setHidden(true);
        cartQuantityLabel_->setText("0");
        return;
    }
    cartQuantityLabel_->setHidden(false);
    // An earlier count of ten or more may have left the bold font on the label, so the usual one
    // is set again first.
    cartQuantityLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    // The small badge shows one digit at most: 9 appears as 9, while 10 becomes three middle dots.
    if (count < 10) {
        cartQuantityLabel_->setText(NSString::stringWithFormat("%ld", static_cast<long>(count)));
    } else {
        cartQuantityLabel_->setText("\u00B7\u00B7\u00B7");
        if (!isSystem7OrLater()) cartQuantityLabel_->setFont(UIFont::boldSystemFontOfSize(10));
    }
}
