/*
 * Shows the settings table with its push switch and logout button, and carries out what the member
 * picks there. Table rows are built and handled by section and row number, so
 * cellForRowAtIndexPath() and didSelectRowAtIndexPath() have to agree on the layout. Cleaning
 * caches and logging out first ask through an alert; both alerts come back to
 * didDismissWithButtonIndex(), which tells them apart by tag. The push switch moves at once and is
 * put back if the service does not accept the change. Logging out ends the session locally without
 * waiting for the service.
 */
#include "account/SettingsViewController_iPhone.h"

#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZImageCache.h"
#include "account/AuthApi.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "goods/ProvinceListCache.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "service/BaseModel.h"
#include "service/SystemApi.h"

namespace {

// Makes the class available under its name at program start, which is how the account tab finds it
// without depending on this header.
[[maybe_unused]] const bool registered = Class::registerClass<SettingsViewController_iPhone>("SettingsViewController_iPhone");

constexpr const char* kCellIdentifier = "settingsCellIdentifier";
constexpr double kLogoutTransitionDuration = 0.4;

// Gives the empty text for null, missing or structured values, so a reply without a proper message
// does not put a printed null or dictionary in a tip.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::string versionString() { return textOf(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString")); }

std::shared_ptr<UIView> clearView() {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// Makes a new view on each call, because a view can have only one superview and several rows show
// an arrow at the same time.
std::shared_ptr<UIView> arrow() { return make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")); }

// Asks the app delegate, which can also bring up the login screen when showLogin is true. Without
// an app delegate the stored session alone decides and no login is shown.
bool signedIn(bool showLogin) {
    const auto app = AppDelegate::sharedAppDelegate();
    return app ? app->checkIsLoginAndShowLogin(showLogin) : SessionRecord::isSignedIn();
}

}  // namespace

void SettingsViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<SettingsViewController_iPhone>();
    setTitle(NSLocalizedString("Settings"));
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    // Made once and kept by the screen rather than by a cell, so its state survives when the table
    // reuses cells and the reply handlers can set it back.
    pushSwitch_ = make<UISwitch>(&UIView::initWithFrame, CGRectMake(0, 0, 51, 31));
    pushSwitch_->setOnTintColor(StyleGuide_iPhone::redTextColor());
    // Only 1 counts as on; 2, the value sent for off, and any other value show the switch as off.
    pushSwitch_->setOn(enableAppPush_ == 1);
    pushSwitch_->addTarget(self, LoginFormControls::action(self, &SettingsViewController_iPhone::pushSwitchChangedAction),
                           UIControlEventValueChanged);

    const double width = view()->bounds().size.width;
    // The height of 105 is the 30 above the button, its 45, and another 30 below.
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 105));
    logoutButton_ = LoginFormControls::redButton(CGRectMake(15, 30, width - 30, 45), NSLocalizedString("LogoutCurrentAccount"));
    logoutButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    logoutButton_->addTarget(self, LoginFormControls::action(self, &SettingsViewController_iPhone::logoutButtonAction),
                             UIControlEventTouchUpInside);
    footer->addSubview(logoutButton_);
    tableView_->setTableFooterView(footer);
}

void SettingsViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // Set on each appearance rather than once at loading, as the member may have signed in or out
    // while another screen was in front. Passing false only asks and does not open the login.
    logoutButton_->setHidden(!signedIn(false));
}

NSInteger SettingsViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 3; }

NSInteger SettingsViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    // One version row, then two rows in each of the other sections: five in all. A new row also
    // needs its branch in cellForRowAtIndexPath() and didSelectRowAtIndexPath().
    return section == 0 ? 1 : 2;
}

std::shared_ptr<UITableViewCell> SettingsViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                     const NSIndexPath& indexPath) {
    // All rows share one identifier, so a reused cell may last have shown any other row. What
    // differs between rows is therefore set again below for each call, empty detail text and null
    // accessory included; only the common look is set at creation.
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Value1,
                                              kCellIdentifier);
        cell->setBackgroundColor(UIColor::whiteColor());
        auto selected = make<UIView>(&UIView::initWithFrame, CGRectZero);
        selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        cell->setSelectedBackgroundView(selected);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        if (cell->detailTextLabel()) {
            cell->detailTextLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
            cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
            cell->detailTextLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedRedTextColor());
        }
    }
    std::string title;
    std::string detail;
    // Starts from the common case, an arrow and a grey selection; the rows that lead nowhere when
    // tapped override both.
    std::shared_ptr<UIView> accessory = arrow();
    auto selection = UITableViewCellSelectionStyle::Gray;
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    if (section == 0) {
        // The same test guards the tap in didSelectRowAtIndexPath(). The two must stay in step, or
        // a row would look tappable and do nothing, or the reverse.
        if (PhoneNumberRule::isWithinWindow()) {
            title = NSLocalizedString("CurrentVersion");
            detail = versionString();
            accessory = nullptr;
            selection = UITableViewCellSelectionStyle::None;
        } else {
            title = NSLocalizedString("VersionUpdate");
            detail = NSString::stringWithFormat("%@ %@", NSLocalizedString("CurrentVersion"), versionString());
        }
    } else if (section == 1) {
        title = NSLocalizedString(row == 0 ? "About" : "ServicePolicy");
    } else if (row == 0) {
        title = NSLocalizedString("PushInfo");
        // The one switch is handed to whichever cell shows this row, and takes the place of the
        // arrow.
        accessory = pushSwitch_;
        selection = UITableViewCellSelectionStyle::None;
    } else {
        title = NSLocalizedString("CleanLocalCaches");
    }
    cell->textLabel()->setText(title);
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
    cell->setAccessoryView(accessory);
    cell->setSelectionStyle(selection);
    return cell;
}

std::optional<CGFloat> SettingsViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }
std::optional<CGFloat> SettingsViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 8; }
// In a grouped table a height of 0 makes UIKit use its default footer, so a tiny positive height
// is what closes the gap. The sections are then set apart by the header's 8 points alone.
std::optional<CGFloat> SettingsViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 0.01; }
std::shared_ptr<UIView> SettingsViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return clearView(); }
std::shared_ptr<UIView> SettingsViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) { return clearView(); }

void SettingsViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // Done before any branch, so the row does not stay highlighted whichever way the method
    // leaves.
    tableView.deselectRowAtIndexPath(indexPath, false);
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    if (section == 0) {
        if (PhoneNumberRule::isWithinWindow()) return;
        // Passing true marks the check as asked for by the member's tap on this row.
        if (const auto app = AppDelegate::sharedAppDelegate()) app->checkVersions(true);
        return;
    }
    if (section == 1) {
        const auto navigation = navigationController();
        if (!navigation) return;
        const auto web = make<WebViewController_iPhone>();
        web->setLinkUrl(BaseModel::baseUrlWithPath(row == 0 ? "aboutus.html" : "service_policy.html"));
        web->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(web, true);
        return;
    }
    // Row 0 holds the push switch, which handles its own touches; only the cache row goes on.
    if (row != 1) return;
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("ConfirmToCleanLocalCaches"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Buttons are numbered in the order they were added, so Cancel is 0 and Confirm is 1. Adding
    // them the other way round would make Cancel carry out the action.
    alert->setCancelButtonIndex(0);
    alert->setDelegate(sharedAs<SettingsViewController_iPhone>());
    alert->setTag(kCleanCachesAlertTag);
    alert->show();
}

void SettingsViewController_iPhone::pushSwitchChangedAction(UIControl& /*sender*/) {
    // The switch has already moved when this runs, so this is the state the member wants, not the
    // one in force. It is read before anything below can change the switch.
    const bool on = pushSwitch_->isOn();
    if (!signedIn(true)) {
        // Nobody is signed in, so there is no member to save the setting for: the switch slides
        // back to off and nothing is sent.
        pushSwitch_->setOn(false, true);
        return;
    }
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // The service gets 1 for on and 2 for off, the same values that enableAppPush_ holds.
    const NSInteger value = on ? 1 : 2;
    const std::weak_ptr<SettingsViewController_iPhone> weakSelf = sharedAs<SettingsViewController_iPhone>();
    // Each outcome is settled in the callbacks, which hold the screen weakly and dismiss the
    // shared progress display even if it has gone. Turning the switch on sends 1; if the reply's
    // code is not 200, setOn(!on) puts it back to off and enableAppPush_ keeps its old value.
    std::make_shared<SystemApi>()->enablePush(
        SessionRecord::userId(), value, SessionRecord::loginType(), SessionRecord::openId(),
        [weakSelf, value, on](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() == 200) {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeSuccess);
                // Stored only once the service has accepted the change, and before the delegate
                // hears of it, so both hold the same value.
                self->enableAppPush_ = value;
                if (const auto delegate = self->delegate_.lock()) delegate->settingsViewControllerPushSwitchDidChange(value);
                return;
            }
            TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
            self->pushSwitch_->setOn(!on, true);
        },
        [weakSelf, on](const NSError&) {
            ProgressHUD_iPhone::dismissSharedHUD();
            // A failed request puts the switch back without a tip; the member sees it slide to its
            // former place.
            if (const auto self = weakSelf.lock()) self->pushSwitch_->setOn(!on, true);
        });
}

// Only asks. The session stays untouched until the alert comes back with the confirm button.
void SettingsViewController_iPhone::logoutButtonAction(UIControl& /*sender*/) {
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("ConfirmToLogout"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->setCancelButtonIndex(0);
    alert->setDelegate(sharedAs<SettingsViewController_iPhone>());
    alert->setTag(kLogoutAlertTag);
    alert->show();
}

void SettingsViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    const NSInteger tag = alertView.tag();
    // Alerts with other tags belong to the base class and are passed on; swallowing them here
    // would leave its own alerts unanswered.
    if (tag != kCleanCachesAlertTag && tag != kLogoutAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    // Both alerts share this check, so each action below runs only after a button other than
    // Cancel.
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    if (tag == kCleanCachesAlertTag) cleanLocalCaches();
    else logout();
}

void SettingsViewController_iPhone::cleanLocalCaches() {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("CleaningLocalCaches"));
    const auto& images = KZImageCache::sharedImageCache();
    images->clearDisk();
    images->clearMemory();
    // Removes just the cached province list from the file cache, by its key; other entries there
    // are left alone.
    KZFileCache::sharedFileCache()->removeForKey(ProvinceListCache::kCacheKey, true);
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
    // The progress display is taken down after a fixed time, not when the clearing reports its
    // end. The block captures nothing, so it also runs if the member has left the screen by then.
    DispatchQueue::main()->after(kCleaningProgressDuration, [] { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void SettingsViewController_iPhone::logout() {
    // The answer comes after the logout below has ended the session; a member who has signed in
    // since then keeps his own cart counts.
    const auto clearCartCounts = [] {
        if (SessionRecord::isSignedIn()) return;
        // A nil value drops the counts that belonged to the member who logged out.
        if (const auto app = AppDelegate::sharedAppDelegate()) app->setCartNumInfo(Value());
    };
    // Has to start before app->logout() below: the user id, login type and open id are read from
    // the session record here, and would be missing once the session has ended. Success and
    // failure do the same thing, as the answer no longer matters to the session.
    std::make_shared<AuthApi>()->logout(
        SessionRecord::userId(), SessionRecord::loginType(), SessionRecord::openId(),
        [clearCartCounts](const Value&) { clearCartCounts(); }, [clearCartCounts](const NSError&) { clearCartCounts(); });
    // The session ends here whatever the service answers.
    if (const auto navigation = navigationController()) {
        auto transition = CATransition::animation();
        transition->setDuration(kLogoutTransitionDuration);
        transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        transition->setType(kCATransitionPush);
        transition->setSubtype(kCATransitionFromLeft);
        navigation->view()->layer()->addAnimation(transition, "");
    }
    if (const auto app = AppDelegate::sharedAppDelegate()) app->logout();
}

bool SettingsViewController_iPhone::backButtonAction(UIControl* sender) {
    // A null sender means no control was tapped, and the screen is then popped without animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
