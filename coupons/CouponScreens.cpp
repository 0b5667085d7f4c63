/*
 * Holds the pieces the coupon screens share: the back button, opening another screen, the view for
 * an empty or unreachable list, the tab buttons and fitting a table around the keyboard. These are
 * free functions that keep no state between calls; what they need comes in as arguments or from
 * the app delegate. Opening a detail goes through push, which finds the opener's navigation
 * controller. Both keyboard functions work out a height and pass it to one animation helper, so a
 * table shrinks and grows back in the same way.
 */
#include "coupons/CouponScreens.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace CouponScreens {

namespace {

constexpr CGFloat kLabelHeight = 20;
constexpr CGFloat kNoNetworkTextGap = 27;
constexpr CGFloat kReloadGap = 10;
constexpr CGSize kReloadSize{160, 26};

}  // namespace

std::shared_ptr<UIBarButtonItem> backItem(const std::shared_ptr<UIViewController>& screen) {
    // The block holds the screen weakly: the item normally belongs to the screen it closes, and a
    // strong pointer would keep the two alive through each other.
    return Addition::backButtonWithTarget(screen, [weakScreen = std::weak_ptr(screen)](UIControl&) {
        const auto screen = weakScreen.lock();
        if (const auto navigation = screen ? screen->navigationController() : nullptr) navigation->popViewControllerAnimated(true);
    });
}

std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

bool push(const UIViewController& opener, const std::shared_ptr<UIViewController>& screen) {
    const auto navigation = opener.navigationController();
    if (!navigation || !screen) return false;
    // Has to come before the push, because UIKit reads this flag while pushing to decide whether
    // the tab bar goes away.
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
    return true;
}

bool isNetworkReachable() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // A missing delegate counts as no network, so callers get the offline answer instead of a null
    // access.
    return delegate && delegate->networkStatus() != 0;
}

std::shared_ptr<UIView> emptyListView(CGRect frame, bool reachable, const EmptyListLook& look,
                                      std::function<void()> reload) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(UIColor::clearColor());
    const CGFloat width = frame.size.width;
    // Everything is placed from the middle of the frame downwards. For a 320 by 400 frame without
    // network, a picture 100 high set 60 above the middle is centred at y 140 and ends at 190. The
    // label's centre lies 27 lower at 217, so it spans 207 to 227, and the button starts at 237
    // with x (320 - 160) / 2 = 80.
    const CGFloat middle = frame.size.height / 2;

    const auto picture = UIImage::imageNamed(reachable ? look.pictureName : "image_noloading");
    // initWithImage gives the view the picture's own size, which is why the label is placed from
    // the view's bottom edge and not from a fixed offset.
    auto pictureView = make<UIImageView>(&UIImageView::initWithImage, picture);
    pictureView->setCenter(CGPointMake(width / 2, middle - look.pictureAboveMiddle));
    view->addSubview(pictureView);
    const CGFloat pictureBottom = CGRectGetMaxY(pictureView->frame());

    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(15, 0, width - 30, kLabelHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(NSLocalizedString(reachable ? look.textKey : "NoNetworkTip"));
    // Replaces the zero y the label was made with; its width and height stay.
    label->setCenter(CGPointMake(width / 2, pictureBottom + (reachable ? look.textGap : kNoNetworkTextGap)));
    view->addSubview(label);
    // With a network the list is simply empty, so there is nothing to load again and the reload
    // block is dropped unused.
    if (reachable) return view;

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake((width - kReloadSize.width) / 2, CGRectGetMaxY(label->frame()) + kReloadGap,
                                kReloadSize.width, kReloadSize.height));
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    button->setTitle(NSLocalizedString("Reload"), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    // The block lives as long as the button does. A caller whose screen holds this view should
    // capture that screen weakly, or the two keep each other alive.
    button->addTarget(std::weak_ptr<void>(), [reload = std::move(reload)](UIControl&) {
        if (reload) reload();
    }, UIControlEventTouchUpInside);
    view->addSubview(button);
    return view;
}

std::shared_ptr<UIView> shellView() {
    // The tab bar controller's view comes first and the plain window stands in when there is no
    // such controller. The result can be null, so callers must check it.
    if (const auto running = AppDelegate_iPhone::sharedAppDelegate(); running && running->tabBarController())
        return running->tabBarController()->view();
    if (const auto delegate = AppDelegate::sharedAppDelegate()) return delegate->window();
    return nullptr;
}

}  // namespace CouponScreens

#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/NearbyCouponDetailViewController_iPhone.h"

namespace CouponScreens {

void pushCouponDetail(const UIViewController& opener, bool merchant, const std::string& couponId,
                      const std::string& couponCode, const std::string& orderId) {
    std::shared_ptr<CouponDetailBaseViewController_iPhone> detail;
    if (merchant) {
        detail = make<NearbyCouponDetailViewController_iPhone>();
    } else {
        detail = make<CouponDetailViewController_iPhone>();
    }
    // The identifiers are set before the push, so the screen has them by the time its view loads.
    detail->setCouponId(couponId);
    detail->setCouponCode(couponCode);
    detail->setOrderId(orderId);
    // The result is ignored: when the opener has no navigation controller nothing opens, and the
    // new screen is released on return.
    push(opener, detail);
}

}  // namespace CouponScreens

#include "common/UnderLineButton.h"

namespace CouponScreens {

std::shared_ptr<UnderLineButton> tabButton(const std::string& titleKey, NSInteger tag, CGRect frame, CGFloat underlineInset) {
    auto button = UnderLineButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setTag(tag);
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
    // The underline starts out clear, and selectTabButton leaves it alone, so a caller that wants
    // one under the chosen tab has to colour it itself.
    button->setUnderLineColor(UIColor::clearColor());
    button->setUnderLineInsets(UIEdgeInsets{0, underlineInset, 0, underlineInset});
    button->setExclusiveTouch(true);
    return button;
}

void selectTabButton(const std::shared_ptr<UIButton>& button, bool selected) {
    if (!button) return;
    button->setSelected(selected);
    // A title colour can be set per state, as tabButton does, but the label has a single font, so
    // it is switched by hand along with the selection.
    button->titleLabel()->setFont(selected ? StyleGuide_iPhone::titleFontStyle() : StyleGuide_iPhone::normalFontStyle());
}

}  // namespace CouponScreens

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

namespace CouponScreens {

namespace {

std::shared_ptr<UIWindow> applicationWindow() {
    // The delegate's window is preferred because the key window can change, for instance while an
    // alert is up.
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

void animateHeight(const std::shared_ptr<UIView>& table, CGFloat height, double duration, NSInteger curve) {
    UIView::animateWithDuration(duration, 0,
                                UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
                                [table, height] { KZLibraries::setHeight(*table, height); }, nullptr);
}

}  // namespace

void fitTableAboveKeyboard(UIView& screenView, const std::shared_ptr<UIView>& table, CGRect keyboard, double duration,
                           NSInteger curve) {
    // The keyboard's origin is read as window coordinates and converted to the screen view's. The
    // table has to be a direct subview of that view, since its top is subtracted in the same
    // coordinates.
    const CGPoint keyboardTop = screenView.convertPointFromView(keyboard.origin, applicationWindow());
    const CGFloat height =
        std::max<CGFloat>(std::min(keyboardTop.y, screenView.bounds().size.height) - table->frame().origin.y, 0);
    animateHeight(table, height, duration, curve);
}

void fitTableToView(UIView& screenView, const std::shared_ptr<UIView>& table, double duration, NSInteger curve) {
    // Undoes the fit once the keyboard leaves: in a view 500 high, a table starting at 40 returns
    // to 460. The top stays where it is.
    animateHeight(table, screenView.bounds().size.height - table->frame().origin.y, duration, curve);
}

}  // namespace CouponScreens
