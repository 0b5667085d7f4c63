#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class UIBarButtonItem;
class UIView;
class UIViewController;

// What the coupon screens build alike: texts, the back item, empty views, pushes, and the picture with
// a text (and, without network, a Reload button) that an empty list shows.
namespace CouponScreens {

// The application's back item, popping the screen (animated).
std::shared_ptr<UIBarButtonItem> backItem(const std::shared_ptr<UIViewController>& screen);

// A clear view of the height, as wide as the screen: what a table shows where it has nothing.
std::shared_ptr<UIView> emptyView(CGFloat height);

// Pushes the screen over the opener, animated, with the bottom bar hidden. False without a navigation
// controller or without a screen.
bool push(const UIViewController& opener, const std::shared_ptr<UIViewController>& screen);

// How an empty list says so. With network: the picture centred pictureAboveMiddle points above the
// middle of the frame and the text textGap points under it. Without network: "image_noloading", the
// text "NoNetworkTip" 27 points under it and 10 points under that a 160 × 26 "Reload" button that runs
// reload.
struct EmptyListLook {
    std::string pictureName;
    std::string textKey;
    CGFloat pictureAboveMiddle = 80;
    CGFloat textGap = 27;
};
std::shared_ptr<UIView> emptyListView(CGRect frame, bool reachable, const EmptyListLook& look,
                                      std::function<void()> reload);

// Whether the application delegate says the network can be reached.
bool isNetworkReachable();

// What a sheet over the whole screen lies on: the tab shell's view, else the window; null before the
// application has either.
std::shared_ptr<UIView> shellView();

}  // namespace CouponScreens

namespace CouponScreens {

// Pushes the detail of a coupon of the store ("offline") or of a merchant (anything else), with the
// member's code and order when the coupon is the member's.
void pushCouponDetail(const UIViewController& opener, bool merchant, const std::string& couponId,
                      const std::string& couponCode, const std::string& orderId);

}  // namespace CouponScreens

class UIButton;
class UnderLineButton;

namespace CouponScreens {

// A tab button of the coupon screens' title view: dark, highlighted-dark and (selected) red titles,
// a clear underline that shows red while selected.
std::shared_ptr<UnderLineButton> tabButton(const std::string& titleKey, NSInteger tag, CGRect frame, CGFloat underlineInset);
// The selected tab in the title font, the others in the normal font.
void selectTabButton(const std::shared_ptr<UIButton>& button, bool selected);

}  // namespace CouponScreens

namespace CouponScreens {

// With the keyboard's show: the table's bottom at the keyboard's top (screen coordinates), animated
// with the keyboard's duration and curve. With its hide: the table's bottom back at the bottom of the
// screen's view.
void fitTableAboveKeyboard(UIView& screenView, const std::shared_ptr<UIView>& table, CGRect keyboard, double duration,
                           NSInteger curve);
void fitTableToView(UIView& screenView, const std::shared_ptr<UIView>& table, double duration, NSInteger curve);

}  // namespace CouponScreens
