/*
 * Shows the user's account as a stretching header above a table of orders, coupons and menu rows,
 * and opens the screens behind them. viewDidLoad builds the views once, and refreshData resets the
 * account data and starts four loads: profile, messages, orders and coupons. Notifications about
 * messages, orders or coupons only mark that part as stale, and the next viewWillAppear loads it,
 * while a login change refreshes everything at once. Replies hold the screen weakly and check the
 * login again before they show anything. Most taps pass through signedInOrShowLogin before a
 * screen is pushed.
 */
#include "account/AccountViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/KZButton.h"
#include "account/AccountTableViewCell_iPhone.h"
#include "account/LoginFormControls.h"
#include "account/MessageApi.h"
#include "account/ProfileApi.h"
#include "account/ProfileScreen.h"
#include "account/SessionRecord.h"
#include "account/SettingsScreen.h"
#include "app/AppDelegate.h"
#include "app/CouponListTypeScreen.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/OrderListScreen.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponApi.h"
#include "orders/OrderApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "service/BaseModel.h"

namespace {

// Registers the class under its name during static initialization; the variable exists only to run
// that call.
[[maybe_unused]] const bool registered =
    Class::registerClass<AccountViewController_iPhone>("AccountViewController_iPhone");

constexpr const char* kAccountCellIdentifier = "accountCellIdentifier";
constexpr const char* kOrderCellIdentifier = "accountOrderCellIdentifier";
constexpr const char* kCouponCellIdentifier = "accountCouponCellIdentifier";
constexpr double kRowHeight = 44;
constexpr double kButtonRowHeight = 50;
constexpr double kLoginButtonWidth = 80;

// A reply whose message is missing or not a string still shows the error tip, with an empty text.
void showError(const Value& reply) {
    TipsHUD_iPhone::showWithTips(reply["message"].isString() ? reply["message"].stringValue() : std::string(),
                                 TipsHUD_iPhone::kTipsTypeError);
}

// A count as the badges show it: nothing below 1, the digit up to 9, dots from 10.
std::string countText(long long count) {
    // The empty text doubles as a signal: updateStatusBadge hides a badge whose text is empty.
    if (count < 1) return std::string();
    if (count < 10) return NSString::stringWithFormat("%ld", static_cast<NSInteger>(count));
    return AccountViewController_iPhone::kManyText;
}

// The icon is an image name; title and subtitle are localization keys, looked up when a cell is
// filled.
struct MenuRow {
    const char* icon;
    const char* title;
    const char* subtitle;
};

constexpr MenuRow kOrdersRow{"icon_order", "MyOrders", "ViewAllOrders"};
constexpr MenuRow kCouponRow{"icon_coupon", "MyCoupon", "CheatsForSaveMoney"};
// The position in this table is the row number in the third section. kMenuScreens,
// kCustomerServiceRow and kSettingsRow rely on the same order, so a row that is moved or added has
// to be changed in all of them.
constexpr MenuRow kMenuRows[] = {
    {"icon_vip", "VIPCard", "MyVIPCards"},
    {"icon_tel", "CustomerService", "ServiceForYou"},
    {"icon_favorites", "Favorites", "ViewFavorites"},
    {"icon_gift", "InviteForPresents", "InviteForPresentsDescriptions"},
    {"icon_setting", "Settings", "ApplicationSettings"},
};
constexpr NSInteger kCustomerServiceRow = 1;
constexpr NSInteger kSettingsRow = 4;
// Screen class names by menu row. The entry for customer service only keeps the positions aligned,
// because didSelectRowAtIndexPath makes that web screen directly and returns before the lookup.
constexpr const char* kMenuScreens[] = {"VipCardsViewController_iPhone", "WebViewController_iPhone",
                                        "FavoritesViewController_iPhone", "InviteViewController_iPhone",
                                        "SettingsViewController_iPhone"};

// A dictionary of the reply taken only when it holds something.
bool fillFrom(Value& target, const Value& source) {
    // Anything but a filled dictionary leaves the target as it was. The target must already be a
    // dictionary, which showProfile sees to before calling.
    if (!source.isDictionary() || source.count() == 0) return false;
    target.addEntriesFromDictionary(source);
    return true;
}

std::shared_ptr<UIView> clearView() {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

}  // namespace

// The closures hold the screen weakly, so they would do nothing after its end, but they would stay
// registered in the notification center.
AccountViewController_iPhone::~AccountViewController_iPhone() {
    for (const uint64_t token : observerTokens_) NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

void AccountViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // Each flag stays set until its own load has succeeded, so a failed load is tried again at the
    // next appearance.
    needRefreshMessages_ = needRefreshOrders_ = needRefreshCoupons_ = true;
}

// The table comes first because buildHeader takes its width from it and hangs the header on it.
void AccountViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<AccountViewController_iPhone>();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    // The buttons are kept in vectors and cellForRowAtIndexPath only places them, so they have to
    // exist before the table asks for its rows.
    buildButtons();
    buildHeader();

    // A strong pointer in the closures would keep the screen alive through the notification
    // center, and the destructor that removes the observers would never run.
    const std::weak_ptr<AccountViewController_iPhone> weakSelf = self;
    auto& center = NSNotificationCenter::defaultCenter();
    observerTokens_.push_back(center.addObserverForName(
        applicationLoginStateDidChangeNotificationName, nullptr, [weakSelf](const NSNotification&) {
            if (const auto screen = weakSelf.lock()) {
                // The stored picture shows the former login state. Dropping it makes viewDidAppear
                // take a new one.
                screen->setCurrentControllerImage(nullptr);
                screen->refreshData();
            }
        }));
    observerTokens_.push_back(center.addObserverForName("userMessagesDidChangeNotificationName", nullptr,
                                                        [weakSelf](const NSNotification&) {
                                                            // Only marks the count as stale. The request waits
                                                            // for viewWillAppear, so several notifications in a
                                                            // row while the screen is hidden cost one load.
                                                            if (const auto s = weakSelf.lock()) s->needRefreshMessages_ = true;
                                                        }));
    observerTokens_.push_back(center.addObserverForName("userOrdersDidChangeNotificationName", nullptr,
                                                        [weakSelf](const NSNotification&) {
                                                            if (const auto s = weakSelf.lock()) s->needRefreshOrders_ = true;
                                                        }));
    observerTokens_.push_back(center.addObserverForName("userCouponsDidChangeNotificationName", nullptr,
                                                        [weakSelf](const NSNotification&) {
                                                            if (const auto s = weakSelf.lock()) s->needRefreshCoupons_ = true;
                                                        }));
}

// Builds the scrolling header and, apart from it, the back and message buttons, which belong to
// the screen's own view. Everything here starts in a neutral state; refreshData later decides
// between the signed-in and signed-out parts.
void AccountViewController_iPhone::buildHeader() {
    const auto self = sharedAs<AccountViewController_iPhone>();
    const double width = tableView_->bounds().size.width;
    const auto background = UIImage::imageNamed("image_user_bg");
    // Keeps the picture's proportions at full width: a 320 by 200 image on a 375-point table gives
    // 200 * 375 / 320 = 234.375 points. The width check avoids a division by zero, and a missing
    // image gives 200 points.
    const double height = background && background->size().width > 0
                              ? background->size().height * width / background->size().width
                              : 200;
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    avatarBgView_ = make<UIImageView>(&UIImageView::initWithImage, background);
    avatarBgView_->setFrame(header->bounds());
    avatarBgView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    avatarBgView_->setClipsToBounds(true);
    header->addSubview(avatarBgView_);

    avatarButton_ = make<KZButton>(&UIView::initWithFrame,
                                   CGRectMake((width - kAvatarSize) / 2, height / 2 - kAvatarRise, kAvatarSize, kAvatarSize));
    avatarButton_->setImage(UIImage::imageNamed("image_user_head_default"), UIControlStateNormal);
    // Half the side as corner radius turns the square button into a circle; the clipping below
    // applies it to the picture too.
    avatarButton_->layer()->setCornerRadius(kAvatarSize / 2);
    avatarButton_->setClipsToBounds(true);
    avatarButton_->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::avatarButtonAction),
                             UIControlEventTouchUpInside);
    header->addSubview(avatarButton_);
    const CGRect avatar = avatarButton_->frame();

    // Reaches 50 points past the avatar on both sides, so that longer names fit while staying
    // centred under it.
    nickNameLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(avatar.origin.x - 50, CGRectGetMaxY(avatar) + 10, kAvatarSize + 100, 28));
    nickNameLabel_->setBackgroundColor(UIColor::clearColor());
    nickNameLabel_->setTextAlignment(NSTextAlignment::Center);
    nickNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    nickNameLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    header->addSubview(nickNameLabel_);

    // Sits at the same height under the avatar as the nickname label. The two never show together
    // after refreshData, which hides one whenever it shows the other.
    loginButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    loginButton_->setTitle(NSString::stringWithFormat("%@/%@", NSLocalizedString("Login"), NSLocalizedString("SignIn")),
                           UIControlStateNormal);
    loginButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    // Eighty points hold the two short words of the original; a longer title widens the button around
    // its centre instead of being cut short.
    const double loginWidth =
        std::max(kLoginButtonWidth, std::ceil(loginButton_->sizeThatFits(CGSizeMake(width, 28)).width) + 16);
    // A title measured at 90.3 points gives max(80, 91 + 16) = 107 points, and on a 320-point
    // header the button then starts at 106.5.
    loginButton_->setFrame(CGRectMake((width - loginWidth) / 2, CGRectGetMaxY(avatar) + 10, loginWidth, 28));
    loginButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    loginButton_->layer()->setBorderWidth(1);
    loginButton_->layer()->setBorderColor(StyleGuide_iPhone::lightTextColor());
    loginButton_->layer()->setCornerRadius(3);
    loginButton_->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::loginButtonAction),
                            UIControlEventTouchUpInside);
    header->addSubview(loginButton_);

    mailingAddressButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    mailingAddressButton_->setTitle(NSLocalizedString("ManageAccountAndMailingAddress"), UIControlStateNormal);
    mailingAddressButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    mailingAddressButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    // The width has to be known before the frame is set, because the button is placed from the
    // right edge, 10 points in.
    mailingAddressButton_->sizeToFit();
    const double addressWidth = mailingAddressButton_->frame().size.width;
    mailingAddressButton_->setFrame(CGRectMake(width - 10 - addressWidth, height - 30, addressWidth, 28));
    // Stays hidden until refreshData finds a signed-in user.
    mailingAddressButton_->setHidden(true);
    mailingAddressButton_->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::avatarButtonAction),
                                     UIControlEventTouchUpInside);
    header->addSubview(mailingAddressButton_);
    // Set once the header has its final frame, since the table takes the header's height from it
    // at this point.
    tableView_->setTableHeaderView(header);

    const double top = NSString::floatValue(UIDevice::currentDevice()->systemVersion()) > 7.0f ? 20 : 0;
    // Made here but not yet added to the view; viewWillAppear adds or removes it depending on how
    // the screen was reached.
    backButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    backButton_->setFrame(CGRectMake(0, top, 44, 44));
    backButton_->setImage(UIImage::imageNamed("icon_nav_back_light"), UIControlStateNormal);
    backButton_->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::backButtonAction),
                           UIControlEventTouchUpInside);

    messageButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    messageButton_->setFrame(CGRectMake(view()->bounds().size.width - 48, top, 40, 40));
    messageButton_->setImage(UIImage::imageNamed("icon_my_message"), UIControlStateNormal);
    messageButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    messageButton_->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::messageButtonAction),
                              UIControlEventTouchUpInside);
    // Added to the screen's view and not to the header, so the table does not carry it along;
    // scrollViewDidScroll moves it instead.
    view()->addSubview(messageButton_);

    const CGRect message = messageButton_->frame();
    // A white circle of 12 points around a label of 10 leaves a ring one point wide. The container
    // is what gets hidden and moved; the label only carries the text.
    messageCountContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 12, 12));
    messageCountContainer_->setBackgroundColor(UIColor::whiteColor());
    messageCountContainer_->layer()->setCornerRadius(6);
    // In a view 320 points wide the button spans 272 to 312, so its middle is 292 and the badge is
    // centred at 300, near the upper right of the icon.
    messageCountContainer_->setCenter(CGPointMake(CGRectGetMidX(message) + 8, message.origin.y + 10));
    messageCountContainer_->setHidden(true);
    messageCountLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(1, 1, 10, 10));
    messageCountLabel_->layer()->setCornerRadius(5);
    messageCountLabel_->setClipsToBounds(true);
    messageCountLabel_->setTextColor(UIColor::redColor());
    messageCountLabel_->setFont(StyleGuide_iPhone::smallFontStyle()->fontWithSize(8));
    messageCountLabel_->setAdjustsFontSizeToFitWidth(true);
    messageCountLabel_->setMinimumScaleFactor(0.6);
    messageCountLabel_->setTextAlignment(NSTextAlignment::Center);
    messageCountContainer_->addSubview(messageCountLabel_);
    view()->addSubview(messageCountContainer_);
}

// Makes the four order buttons and three coupon buttons once for the life of the screen. The table
// cells merely host them, so the counts written by the loads survive when a row scrolls out and
// back.
void AccountViewController_iPhone::buildButtons() {
    const auto self = sharedAs<AccountViewController_iPhone>();
    struct OrderButton {
        // Serves three purposes: the state given to the order list, the key of the count in the
        // status reply, and, less one, the position in orderButtons_.
        NSInteger tag;
        const char* image;
        const char* title;
    };
    static constexpr OrderButton kOrderButtons[] = {
        {1, "icon_order_nopayment", "WaitingForPayment"},
        {2, "icon_order_noshipments", "WaitingForDelivery"},
        {3, "icon_order_nogoods", "WaitingForReceiving"},
        {4, "icon_order_noreceipt", "RefundingAndAfterSalesService"},
    };
    for (const auto& spec : kOrderButtons) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, kStateButtonWidth, kStateButtonHeight));
        button->setTag(spec.tag);
        button->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::orderButtonAction),
                          UIControlEventTouchUpInside);
        const auto image = UIImage::imageNamed(spec.image);
        // Without the image the layout goes on with a 20 by 20 square, so title and badge still
        // land in sensible places.
        const CGSize imageSize = image ? image->size() : CGSizeMake(20, 20);
        auto icon = make<UIImageView>(&UIImageView::initWithImage, image);
        icon->setFrame(CGRectMake((kStateButtonWidth - imageSize.width) / 2, 7, imageSize.width, imageSize.height));
        button->addSubview(icon);
        auto title = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(0, kStateButtonHeight - 19, kStateButtonWidth, 14));
        title->setText(NSLocalizedString(spec.title));
        title->setFont(StyleGuide_iPhone::smallFontStyle());
        title->setTextColor(StyleGuide_iPhone::darkTextColor());
        title->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        title->setTextAlignment(NSTextAlignment::Center);
        title->setBackgroundColor(UIColor::clearColor());
        button->addSubview(title);

        auto badge = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 14, 14));
        // The icon's top is at 7, so the badge is centred at 10 and covers 3 to 17, just right of
        // the icon's upper corner.
        badge->setCenter(CGPointMake(CGRectGetMaxX(icon->frame()) + 8, icon->frame().origin.y + 3));
        badge->layer()->setCornerRadius(7);
        badge->setClipsToBounds(true);
        badge->setBackgroundColor(UIColor::redColor());
        badge->layer()->setBorderWidth(1);
        badge->layer()->setBorderColor(UIColor::redColor());
        badge->setFont(StyleGuide_iPhone::smallFontStyle());
        badge->setTextColor(StyleGuide_iPhone::lightTextColor());
        badge->setTextAlignment(NSTextAlignment::Center);
        badge->setHidden(true);
        // badgeOfOrderButton finds the label by this tag. viewWithTag looks at the button itself
        // first, so the value must differ from the button tags 1 to 4.
        badge->setTag(kBadgeTag);
        button->addSubview(badge);
        orderButtons_.push_back(button);
    }

    static constexpr const char* kCouponKinds[] = {"Store", "Nearby", "Online"};
    // These tags start at 0, unlike those of the order buttons. They pick the label here, match
    // the order of the reply keys in loadCouponStatusData, and are handed on as the list type.
    for (NSInteger tag = 0; tag < 3; ++tag) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, kStateButtonWidth, kStateButtonHeight));
        button->setTag(tag);
        button->setExclusiveTouch(true);
        button->setTitle("0", UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
        // The button's own title is the count. The insets keep it in the upper part, clear of the
        // kind label below it.
        button->setTitleEdgeInsets(UIEdgeInsets{8, 0, 32, 0});
        button->addTarget(self, LoginFormControls::action(self, &AccountViewController_iPhone::couponButtonAction),
                          UIControlEventTouchUpInside);
        auto kind = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, kStateButtonHeight - 25, kStateButtonWidth, 20));
        kind->setText(NSLocalizedString(kCouponKinds[tag]));
        kind->setFont(StyleGuide_iPhone::smallFontStyle());
        kind->setTextColor(StyleGuide_iPhone::darkTextColor());
        kind->setTextAlignment(NSTextAlignment::Center);
        kind->setBackgroundColor(UIColor::clearColor());
        button->addSubview(kind);
        couponButtons_.push_back(button);
    }
}

// Takes the tag, not the position: tag 1 is the first button. Other numbers, such as those from
// unknown keys in a reply, give nullptr and the caller skips them.
std::shared_ptr<UILabel> AccountViewController_iPhone::badgeOfOrderButton(NSInteger tag) const {
    if (tag < 1 || tag > static_cast<NSInteger>(orderButtons_.size())) return nullptr;
    return std::dynamic_pointer_cast<UILabel>(orderButtons_[static_cast<size_t>(tag - 1)]->viewWithTag(kBadgeTag));
}

void AccountViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    const auto navigation = navigationController();
    // Pushed means that some other screen is at the root of the navigation stack. At the root
    // itself there is nothing to go back to, so the back button is taken away.
    const bool pushed = navigation && !navigation->viewControllers().empty() &&
                        navigation->viewControllers().front().get() != this;
    if (pushed) {
        if (!backButton_->superview()) view()->addSubview(backButton_);
    } else {
        backButton_->removeFromSuperview();
    }
    // The profile is nil until a load has succeeded, so a signed-out user or an earlier failure
    // leads to a full refresh at each appearance. refreshData starts the other three loads itself,
    // hence the return.
    if (profileData_.isNil()) {
        refreshData();
        return;
    }
    // With a profile present, only the parts marked stale are loaded again.
    if (needRefreshMessages_) loadMessageStatusData();
    if (needRefreshOrders_) loadOrderStatusData();
    if (needRefreshCoupons_) loadCouponStatusData();
}

void AccountViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // Taken only when none is stored, for instance after a login change dropped it; the scroll
    // callbacks renew it later.
    if (!currentControllerSnapshot()) takeSnapshot();
}

void AccountViewController_iPhone::takeSnapshot() {
    const auto tabs = tabBarController();
    // Passes the view of the tab bar controller and not this screen's own, so the tab bar belongs
    // to the picture. Outside a tab bar controller no picture is taken.
    if (tabs) setCurrentControllerImageDue(tabs->view());
}

// Asks without bringing up the login screen, so loads and replies may call it freely. Without an
// app delegate the stored session decides.
bool AccountViewController_iPhone::isSignedIn() const {
    const auto app = AppDelegate::sharedAppDelegate();
    return app ? app->checkIsLoginAndShowLogin(false) : SessionRecord::isSignedIn();
}

// The variant for taps: a signed-out user gets the login screen and the caller has to stop on
// false. Without an app delegate the answer is false as well.
bool AccountViewController_iPhone::signedInOrShowLogin() const {
    const auto app = AppDelegate::sharedAppDelegate();
    return app && app->checkIsLoginAndShowLogin(true);
}

void AccountViewController_iPhone::refreshData() {
    // Clearing first keeps one account's data from being passed on after a login change. The nil
    // profile also tells viewWillAppear to refresh again if the load fails.
    memberData_ = profileData_ = authData_ = addressData_ = Value();
    // Holds until showProfile replaces it with the value from the reply; a settings screen opened
    // before then receives this 2.
    enableAppPush_ = 2;
    if (isSignedIn()) {
        nickNameLabel_->setHidden(false);
        mailingAddressButton_->setHidden(false);
        loginButton_->setHidden(true);
        loadProfileData();
    } else {
        // The running load is cancelled before the default picture is set, so that a late avatar
        // does not replace it.
        avatarButton_->cancelLoadImage();
        avatarButton_->setImage(UIImage::imageNamed("image_user_head_default"), UIControlStateNormal);
        nickNameLabel_->setHidden(true);
        nickNameLabel_->setText(std::string());
        mailingAddressButton_->setHidden(true);
        loginButton_->setHidden(false);
        tableView_->reloadData();
    }
    // Called for signed-out users too: each of the three then resets its own counts instead of
    // sending a request.
    loadMessageStatusData();
    loadOrderStatusData();
    loadCouponStatusData();
}

// Fetches the profile and passes a good reply to showProfile. On any failure profileData_ keeps
// its present state, so if it is still nil the next appearance tries again.
void AccountViewController_iPhone::loadProfileData() {
    const std::weak_ptr<AccountViewController_iPhone> weakSelf = sharedAs<AccountViewController_iPhone>();
    std::make_shared<ProfileApi>()->userProfile(
        SessionRecord::userId(), SessionRecord::loginType(), SessionRecord::openId(),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // The user may have signed out while the request ran; the reply is then dropped and
            // not shown.
            if (!self->isSignedIn()) {
                self->tableView_->reloadData();
                return;
            }
            if (reply["code"].integerValue() != 200) {
                showError(reply);
                return;
            }
            self->showProfile(reply);
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->hideLoading();
        });
}

// Takes over a successful reply: first the four data sets, then the header, and last the table.
// The data sets are kept because avatarButtonAction hands them to the profile screen.
void AccountViewController_iPhone::showProfile(const Value& reply) {
    // Emptying first drops fields that the new reply no longer has. What is not yet a dictionary
    // becomes one, since fillFrom adds entries to it.
    for (Value* data : {&memberData_, &profileData_, &authData_, &addressData_}) {
        if (data->isDictionary()) data->removeAllObjects();
        else *data = Value::mutableDictionary();
    }
    fillFrom(memberData_, reply["member"]);
    fillFrom(profileData_, reply["profile"]);
    fillFrom(authData_, reply["identity"]);
    fillFrom(addressData_, reply["address"]);
    enableAppPush_ = reply["enable_app_push"].longLongValue();

    const Value& head = profileData_["headimgurl"];
    // A missing or non-string address becomes an empty one; the default picture is passed along as
    // the placeholder in either case.
    const std::string headUrl = head.isString() ? head.stringValue() : std::string();
    avatarButton_->setImageWithURL(NSURL::URLWithString(headUrl), UIImage::imageNamed("image_user_head_default"));

    const Value& nick = profileData_["nickname"];
    // A nickname made only of digits may arrive as a number, so both kinds are accepted. Anything
    // else counts as empty.
    std::string nickname = nick.isString() || nick.isNumber() ? nick.stringValue() : std::string();
    if (nickname.empty()) {
        nickname = NSLocalizedString("XiaoPimbo");
        // The substitute is written back so that the profile screen gets the same name as the
        // header shows.
        profileData_.setObject(Value(nickname), "nickname");
    }
    nickNameLabel_->setText(nickname);

    const Value& name = authData_["full_name"];
    const Value& number = authData_["idno"];
    if (!name.isNil() && !number.isNil()) {
        const auto defaults = NSUserDefaults::standardUserDefaults();
        const auto userId = static_cast<long long>(SessionRecord::userId());
        defaults->setObject(Value(name.stringValue()), NSString::stringWithFormat("user_id_card_name_%lld", userId));
        defaults->setObject(Value(number.stringValue()), NSString::stringWithFormat("user_id_card_no_%lld", userId));
        defaults->synchronize();
    }
    tableView_->reloadData();
}

// Updates the unread badge over the message button. Unlike the order and coupon loads, it shows no
// error tip when the server refuses; the flag stays set and a later appearance asks again.
void AccountViewController_iPhone::loadMessageStatusData() {
    if (!isSignedIn()) {
        messageCountContainer_->setHidden(true);
        messageCountLabel_->setText(std::string());
        return;
    }
    const std::weak_ptr<AccountViewController_iPhone> weakSelf = sharedAs<AccountViewController_iPhone>();
    std::make_shared<MessageApi>()->unreadMessageQuantity(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (!self->isSignedIn()) {
                self->tableView_->reloadData();
                return;
            }
            if (reply["code"].integerValue() != 200) return;
            // Back to the normal size first, because an earlier count of 10 or more left the small
            // bold font behind.
            self->messageCountLabel_->setFont(StyleGuide_iPhone::smallFontStyle()->fontWithSize(8));
            const long long count = reply["num"].longLongValue();
            if (count < 1) {
                self->messageCountContainer_->setHidden(true);
                self->messageCountLabel_->setText(std::string());
            } else {
                self->messageCountContainer_->setHidden(false);
                self->messageCountLabel_->setText(countText(count));
                // A count of 7 shows as "7" at size 8, while 12 shows as kManyText in bold at size
                // 6.
                if (count >= 10) self->messageCountLabel_->setFont(UIFont::boldSystemFontOfSize(6));
            }
            // Reached only after a reply with code 200, so a failure leaves the count marked as
            // stale.
            self->needRefreshMessages_ = false;
        },
        [](const NSError&) {});
}

void AccountViewController_iPhone::loadOrderStatusData() {
    if (!isSignedIn()) {
        // Names all four tags, since updateStatusBadge leaves alone the badges whose keys are
        // absent. The zeros become empty texts and hide them.
        updateStatusBadge(Value::mutableDictionary({{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "0"}}));
        return;
    }
    const std::weak_ptr<AccountViewController_iPhone> weakSelf = sharedAs<AccountViewController_iPhone>();
    std::make_shared<OrderApi>()->orderStatus(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (!self->isSignedIn()) {
                self->tableView_->reloadData();
                return;
            }
            if (reply["code"].integerValue() != 200) {
                showError(reply);
                return;
            }
            const Value& stat = reply["stat"];
            // An empty or missing status keeps the badges as they are, yet the load counts as done
            // and the flag below is cleared.
            if (stat.isDictionary() && stat.count() > 0) self->updateStatusBadge(stat);
            self->needRefreshOrders_ = false;
        },
        [](const NSError&) {});
}

// Goes by the keys present: {"2": "12", "3": "0"} puts kManyText on the second button, hides the
// badge of the third and leaves the first and fourth unchanged.
void AccountViewController_iPhone::updateStatusBadge(const Value& status) {
    if (!status.isDictionary()) return;
    for (const std::string& key : status.allKeys()) {
        const auto badge = badgeOfOrderButton(NSString::integerValue(key));
        if (!badge) continue;
        badge->setFont(StyleGuide_iPhone::smallFontStyle());
        const std::string text = countText(status[key].longLongValue());
        badge->setText(text);
        badge->setHidden(text.empty());
    }
}

void AccountViewController_iPhone::loadCouponStatusData() {
    if (!isSignedIn()) {
        // Coupon counts have no badge to hide, so signed out they read "0", the same as when the
        // buttons were made.
        for (const auto& button : couponButtons_) button->setTitle("0", UIControlStateNormal);
        return;
    }
    const std::weak_ptr<AccountViewController_iPhone> weakSelf = sharedAs<AccountViewController_iPhone>();
    std::make_shared<CouponApi>()->myCouponCounts(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (!self->isSignedIn()) {
                self->tableView_->reloadData();
                return;
            }
            if (reply["code"].integerValue() != 200) {
                showError(reply);
                return;
            }
            // Must stay in the order of the coupon buttons, Store, Nearby and Online, because the
            // position alone ties a key to its button.
            static constexpr const char* kKeys[] = {"offline", "shanghu", "online"};
            for (size_t i = 0; i < self->couponButtons_.size(); ++i) {
                // Negative numbers show as 0. The count is written in full here, without the cut
                // at 10 that the badges use.
                const long long count = std::max(0LL, reply[kKeys[i]].longLongValue());
                self->couponButtons_[i]->setTitle(NSString::stringWithFormat("%lld", count), UIControlStateNormal);
            }
            self->needRefreshCoupons_ = false;
        },
        [](const NSError&) {});
}

// Accepts nullptr, so callers can pass on the result of a failed class lookup and simply nothing
// opens.
void AccountViewController_iPhone::pushScreen(const std::shared_ptr<UIViewController>& screen) {
    const auto navigation = navigationController();
    if (!navigation || !screen) return;
    // Has to be set before the push, because the navigation controller reads it while pushing.
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

// For screens that need no data beforehand. Those that do are made by the caller, filled through
// an interface such as OrderListScreen, and then given to pushScreen.
void AccountViewController_iPhone::pushScreenNamed(const std::string& name) {
    const auto named = NSClassFromString(name);
    pushScreen(named ? named->makeAs<UIViewController>() : nullptr);
}

void AccountViewController_iPhone::backButtonAction(UIControl& /*sender*/) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void AccountViewController_iPhone::messageButtonAction(UIControl& /*sender*/) {
    if (!signedInOrShowLogin()) return;
    pushScreenNamed("MessageListViewController_iPhone");
}

void AccountViewController_iPhone::loginButtonAction(UIControl& /*sender*/) {
    if (const auto app = AppDelegate::sharedAppDelegate()) app->showLogin();
}

// Serves both the avatar and the address button in the header.
void AccountViewController_iPhone::avatarButtonAction(UIControl& /*sender*/) {
    if (!signedInOrShowLogin()) return;
    const auto named = NSClassFromString("ProfileViewController_iPhone");
    const auto screen = named ? named->makeAs<UIViewController>() : nullptr;
    // The screen is known only by its class name, so its data goes through the interface. A failed
    // lookup gives a null pointer, which the cast passes through, and pushScreen then ignores it.
    if (auto* profile = dynamic_cast<ProfileScreen*>(screen.get())) {
        profile->setMemberData(memberData_);
        profile->setProfileData(profileData_);
        profile->setAuthData(authData_);
        profile->setAddressData(addressData_);
    }
    pushScreen(screen);
}

void AccountViewController_iPhone::orderButtonAction(UIControl& sender) {
    if (!signedInOrShowLogin()) return;
    const auto named = NSClassFromString("OrdersViewController_iPhone");
    const auto screen = named ? named->makeAs<UIViewController>() : nullptr;
    // The tags 1 to 4 choose the state shown first; the orders row uses 0 for the same call.
    if (auto* orders = dynamic_cast<OrderListScreen*>(screen.get())) orders->setState(sender.tag());
    pushScreen(screen);
}

void AccountViewController_iPhone::couponButtonAction(UIControl& sender) {
    if (!signedInOrShowLogin()) return;
    const auto named = NSClassFromString("MyCouponListViewController_iPhone");
    const auto screen = named ? named->makeAs<UIViewController>() : nullptr;
    // The tags 0 to 2 choose the list type. The coupon row opens the same screen without setting
    // one.
    if (auto* coupons = dynamic_cast<CouponListTypeScreen*>(screen.get())) coupons->setListType(sender.tag());
    pushScreen(screen);
}

NSInteger AccountViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 3; }

NSInteger AccountViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    // The order and coupon sections each have a menu row followed by a row of buttons; the third
    // has one row per entry in the menu table.
    return section == 2 ? static_cast<NSInteger>(std::size(kMenuRows)) : 2;
}

// The buttons exist only once, so they are added only when a cell is made. Each button row needs
// an identifier of its own; with a shared one, a recycled cell could come back holding the other
// row's buttons.
std::shared_ptr<UITableViewCell> AccountViewController_iPhone::buttonRowCell(
    UITableView& tableView, const std::string& identifier, const std::vector<std::shared_ptr<UIButton>>& buttons) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->contentView()->setBackgroundColor(UIColor::whiteColor());
        for (const auto& button : buttons) cell->contentView()->addSubview(button);
    }
    // Equal quarters of the row, a button in the middle of each.
    const CGRect bounds = cell->contentView()->bounds();
    const double quarter = bounds.size.width / 4;
    // Done on each request because the width may have changed. At 320 points the centres are 40,
    // 120, 200 and 280; the three coupon buttons leave the last quarter free. The height comes
    // from the constant since a new cell may not yet have its row's height.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setCenter(CGPointMake(quarter * (static_cast<double>(i) + 0.5), kButtonRowHeight / 2));
    return cell;
}

std::shared_ptr<UITableViewCell> AccountViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                     const NSIndexPath& indexPath) {
    if (indexPath.section() < 2 && indexPath.row() == 1)
        return indexPath.section() == 0 ? buttonRowCell(tableView, kOrderCellIdentifier, orderButtons_)
                                        : buttonRowCell(tableView, kCouponCellIdentifier, couponButtons_);
    auto cell = std::dynamic_pointer_cast<AccountTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kAccountCellIdentifier));
    if (!cell) {
        cell = make<AccountTableViewCell_iPhone>(&AccountTableViewCell_iPhone::initWithStyle,
                                                 UITableViewCellStyle::Default, kAccountCellIdentifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Gray);
    }
    // The upper limit 4 is the last index of kMenuRows and has to grow with the table, otherwise
    // added rows would repeat the fifth entry.
    const MenuRow& row = indexPath.section() == 0   ? kOrdersRow
                         : indexPath.section() == 1 ? kCouponRow
                                                    : kMenuRows[std::clamp<NSInteger>(indexPath.row(), 0, 4)];
    cell->setItemImage(UIImage::imageNamed(row.icon));
    cell->setItemTitle(NSLocalizedString(row.title));
    cell->setItemSubTitle(NSLocalizedString(row.subtitle));
    // Set for each row and not just the red one, because a reused cell keeps the colour of its
    // former row.
    cell->setItemTitleColor(indexPath.section() == 1 ? StyleGuide_iPhone::redTextColor()
                                                     : StyleGuide_iPhone::darkTextColor());
    return cell;
}

std::optional<CGFloat> AccountViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                            const NSIndexPath& indexPath) {
    return indexPath.section() < 2 && indexPath.row() == 1 ? kButtonRowHeight : kRowHeight;
}

// Practically no header, but not zero: a grouped table takes zero as a request for its default
// height. The visible gap between sections comes from the footer.
std::optional<CGFloat> AccountViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 0.01; }
std::optional<CGFloat> AccountViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 8; }
std::shared_ptr<UIView> AccountViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return clearView(); }
std::shared_ptr<UIView> AccountViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) { return clearView(); }

// Handles the menu rows; the buttons in the other rows have their own actions. The login check
// comes before any screen is made, so a signed-out user is not left with a half-opened one.
void AccountViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    if (section < 2 && row == 1) return;
    // Customer service and settings open without a login.
    const bool free = section == 2 && (row == kCustomerServiceRow || row == kSettingsRow);
    if (!free && !signedInOrShowLogin()) return;
    if (section == 0) {
        const auto named = NSClassFromString("OrdersViewController_iPhone");
        const auto screen = named ? named->makeAs<UIViewController>() : nullptr;
        // Asks for state 0, outside the 1 to 4 of the buttons, since this row stands for the
        // orders as a whole.
        if (auto* orders = dynamic_cast<OrderListScreen*>(screen.get())) orders->setState(0);
        pushScreen(screen);
        return;
    }
    if (section == 1) {
        pushScreenNamed("MyCouponListViewController_iPhone");
        return;
    }
    // Keeps the lookup in kMenuScreens within its bounds.
    if (row < 0 || row >= static_cast<NSInteger>(std::size(kMenuScreens))) return;
    if (row == kCustomerServiceRow) {
        const auto web = make<WebViewController_iPhone>();
        web->setLinkUrl(BaseModel::baseUrlWithPath("plumora/customer_service"));
        pushScreen(web);
        return;
    }
    const auto named = NSClassFromString(kMenuScreens[row]);
    const auto screen = named ? named->makeAs<UIViewController>() : nullptr;
    if (row == kSettingsRow) {
        // Value and delegate are set before the push, so the settings screen has both when its
        // view is built.
        if (auto* settings = dynamic_cast<SettingsScreen*>(screen.get())) {
            settings->setEnableAppPush(enableAppPush_);
            settings->setDelegate(sharedAs<AccountViewController_iPhone>());
        }
    }
    pushScreen(screen);
}

// Keeps the header picture and the floating buttons in step with the table. Pulling down stretches
// the picture; scrolling up moves the buttons away with the content.
void AccountViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    const double y = scrollView.contentOffset().y;
    const auto header = tableView_->tableHeaderView();
    if (!header) return;
    const double headerHeight = header->bounds().size.height;
    CGRect frame = avatarBgView_->frame();
    if (y < 0) {
        // At an offset of -30 with a 200-point header the picture starts at -30 and is 230 high.
        // Its lower edge stays at 200 and its top fills the gap above the header.
        frame.origin.y = y;
        frame.size.height = headerHeight - y;
        avatarBgView_->setFrame(frame);
    } else if (frame.origin.y != 0) {
        // Puts the picture back after a pull; the check on the origin avoids setting the frame
        // again at each further scroll step.
        frame.origin.y = 0;
        frame.size.height = headerHeight;
        avatarBgView_->setFrame(frame);
    }
    // At an offset of 50 the buttons move up by 50; during a pull max gives 0 and they stay put. A
    // transform leaves their frames' base position untouched, so each step is computed afresh and
    // nothing adds up.
    const auto shift = CGAffineTransformMakeTranslation(0, -std::max(y, 0.0));
    backButton_->setTransform(shift);
    messageButton_->setTransform(shift);
    messageCountContainer_->setTransform(shift);
}

// The picture is renewed when the content comes to rest, not during scrolling, where
// scrollViewDidScroll runs for each step.
void AccountViewController_iPhone::scrollViewDidEndDecelerating(UIScrollView& /*scrollView*/) { takeSnapshot(); }

void AccountViewController_iPhone::scrollViewDidEndDragging(UIScrollView& /*scrollView*/, bool willDecelerate) {
    // If the table glides on after the finger lifts, scrollViewDidEndDecelerating takes the
    // picture at the end instead.
    if (!willDecelerate) takeSnapshot();
}

// A jump to the top involves no drag, so neither of the two callbacks above would cover it.
void AccountViewController_iPhone::scrollViewDidScrollToTop(UIScrollView& /*scrollView*/) { takeSnapshot(); }
