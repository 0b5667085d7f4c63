/*
 * Keeps the state of the one application object and passes what happens to the app on to its
 * delegate and the notification centre. For launch, termination and changes of state the delegate
 * is called first and the notification posted after it. launchWithOptions sets the app up as
 * inactive and then uses setApplicationState, which carries out the later changes too. Windows are
 * held weakly and touch events are handed to the windows they belong to. URLs asked about or
 * opened are recorded and answered from a list of schemes.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/SystemAllocator.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

const std::string UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const std::string UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const std::string UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const std::string UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const std::string UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const std::string UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const std::string UIApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";

// Made on the first call and kept for the life of the process, so reset has to put the fields back
// one by one rather than replace the object.
const std::shared_ptr<UIApplication>& UIApplication::sharedApplication() {
    static const std::shared_ptr<UIApplication> application = make<UIApplication>();
    return application;
}

void UIApplication::reset() {
    delegate_.reset();
    windows_.clear();
    keyWindow_.reset();
    ignoringCount_ = 0;
    // Set directly, so neither the delegate nor an observer hears of it.
    state_ = UIApplicationState::Active;
    openedURLs_.clear();
    queriedURLs_.clear();
    deviceToken_.reset();
    registeredForRemoteNotifications_ = false;
    remoteNotificationTypes_ = 0;
    userNotificationSettings_.reset();
    localNotifications_.clear();
    openableSchemes_ = {"http", "https", "tel", "sms", "mailto"};
    networkActivityIndicatorVisible_ = false;
    badgeNumber_ = 0;
    statusBarStyle_ = UIStatusBarStyle::Default;
    statusBarHidden_ = false;
    statusBarOrientation_ = UIInterfaceOrientation::Portrait;
    // This switch belongs to UIView rather than to the application object, so it needs its own
    // call.
    UIView::setAnimationsEnabled(true);
}

void UIApplication::post(const std::string& name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name, this);
}

namespace {

// The phone puts the launch picture of the Info dictionary on the screen itself while the app starts,
// so it is there when the app's first screen asks for it by name. Here it is read on a background
// queue while the app launches, and held until the main queue next runs (the launch is over by then).
void readLaunchPictureAhead() {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const Value entries = NSBundle::mainBundle()->objectForInfoDictionaryKey("UILaunchImages");
    for (NSUInteger i = 0; i < entries.count(); ++i) {
        const Value entry = entries[i];
        // The first portrait entry of exactly the screen's size is used; when none fits, nothing
        // is read ahead.
        if (!CGSizeEqualToSize(CGSizeFromString(entry["UILaunchImageSize"].stringValue()), screen) ||
            entry["UILaunchImageOrientation"].stringValue() != "Portrait") {
            continue;
        }
        DispatchQueue::global(DispatchQueue::Priority::High)->async([name = entry["UILaunchImageName"].stringValue()] {
            // The picture is loaded while this block is being made, which is still on the
            // background queue. The block's body is empty because its only work is to own the
            // picture until the main queue has run it.
            DispatchQueue::main()->async([picture = UIImage::imageNamed(name)] {});
        });
        return;
    }
}

}  // namespace

bool UIApplication::launchWithOptions(const Value& launchOptions) {
    SystemAllocator::returnLargeBlocks();
    // The first screen's texts need the fonts; their configuration is read while the delegate sets
    // the app up.
    UIFont::beginLoadingFonts();
    readLaunchPictureAhead();
    // Launching has to start from inactive: setApplicationState returns at once when the state is
    // already the one asked for, and after reset that is active, so didBecomeActive would not be
    // told.
    state_ = UIApplicationState::Inactive;
    // Without a delegate the launch counts as successful. A delegate that answers false does not
    // stop the steps below; its answer is only returned.
    const bool launched = !delegate_ || delegate_->didFinishLaunchingWithOptions(*this, launchOptions);
    post(UIApplicationDidFinishLaunchingNotification);
    setApplicationState(UIApplicationState::Active);
    return launched;
}

void UIApplication::terminate() {
    if (delegate_) delegate_->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
    // Flushed last, so that defaults set by the delegate or an observer during termination are
    // saved as well.
    NSUserDefaults::flushStandardUserDefaults();
}

bool UIApplication::deliverOpenURL(const NSURL& url, const std::string& sourceApplication, const Value& annotation) {
    return delegate_ && delegate_->openURL(*this, url, sourceApplication, annotation);
}

void UIApplication::registerForRemoteNotifications() {
    // The phone answers later, never inside the call.
    DispatchQueue::main()->async([this, token = deviceToken_] {
        // The token was copied when registration was asked for, so a change to deviceToken_ before
        // this block runs does not alter the answer. The flag is set before the delegate is told,
        // and also when there is no delegate.
        if (token) registeredForRemoteNotifications_ = true;
        if (!delegate_) return;
        if (token) {
            delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, *token);
        } else {
            delegate_->didFailToRegisterForRemoteNotificationsWithError(
                *this, NSError("NSCocoaErrorDomain", 3010, Value::dictionary({{"NSLocalizedDescription",
                                   Value("remote notifications are not supported here")}})));
        }
    });
}

void UIApplication::registerForRemoteNotificationTypes(NSUInteger types) {
    remoteNotificationTypes_ = types;
    registerForRemoteNotifications();
}

void UIApplication::registerUserNotificationSettings(UIUserNotificationSettings settings) {
    userNotificationSettings_ = std::move(settings);
}

void UIApplication::deliverRemoteNotification(const Value& userInfo) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, userInfo);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    // Windows that have been destroyed are left out here, but their entries stay in windows_ until
    // the next addWindow.
    std::vector<std::shared_ptr<UIWindow>> live;
    for (const auto& entry : windows_) {
        if (auto window = entry.lock()) live.push_back(window);
    }
    // The sort must be stable: windows of equal level keep the order they were added in. Levels 0,
    // 5, 0 for A, B, C give A, C, B.
    std::stable_sort(live.begin(), live.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return live;
}

void UIApplication::addWindow(const std::shared_ptr<UIWindow>& window) {
    // Expired entries are cleared on each addition, which keeps the list from growing as windows
    // come and go.
    std::erase_if(windows_, [](const auto& entry) { return entry.expired(); });
    const bool known = std::any_of(windows_.begin(), windows_.end(), [&](const auto& entry) { return entry.lock() == window; });
    // A window that is already listed keeps its place, so adding it again does not move it in
    // front of others of its level.
    if (!known) windows_.push_back(window);
}

bool UIApplication::sendEvent(UIEvent& event) {
    // False means the event was dropped; once past this point the result is true, even if no touch
    // has a window.
    if (isIgnoringInteractionEvents()) return false;
    std::vector<std::shared_ptr<UIWindow>> targets;
    for (const auto& touch : event.allTouches()) {
        auto window = touch->window();
        // A window with several touches is listed once, since it gets the whole event and would
        // otherwise handle it twice. The list also keeps the windows alive while the event is
        // being sent.
        if (window && std::find(targets.begin(), targets.end(), window) == targets.end()) targets.push_back(window);
    }
    for (const auto& window : targets) window->sendEvent(event);
    return true;
}

void UIApplication::setApplicationState(UIApplicationState state) {
    using S = UIApplicationState;
    auto step = [this](S next) {
        const S from = state_;
        // Stored before anyone is told, so the delegate and observers read the new state.
        state_ = next;
        if (from == S::Active && next == S::Inactive) {
            if (delegate_) delegate_->applicationWillResignActive(*this);
            post(UIApplicationWillResignActiveNotification);
        } else if (from == S::Inactive && next == S::Background) {
            if (delegate_) delegate_->applicationDidEnterBackground(*this);
            post(UIApplicationDidEnterBackgroundNotification);
            // A suspended app may be ended without a word: what it set is saved now.
            NSUserDefaults::flushStandardUserDefaults();
        } else if (from == S::Background && next == S::Inactive) {
            if (delegate_) delegate_->applicationWillEnterForeground(*this);
            post(UIApplicationWillEnterForegroundNotification);
        } else if (from == S::Inactive && next == S::Active) {
            if (delegate_) delegate_->applicationDidBecomeActive(*this);
            post(UIApplicationDidBecomeActiveNotification);
        }
    };
    // Every change passes through inactive, as on the phone.
    if (state == state_) return;
    // Going from active to background first tells willResignActive, then didEnterBackground. The
    // way back tells willEnterForeground, then didBecomeActive. From inactive this step is
    // skipped.
    if (state_ != S::Inactive) step(S::Inactive);
    // When inactive is the target, the step above has already reached it.
    if (state != S::Inactive) step(state);
}

bool UIApplication::isOpenable(const NSURL& url) const {
    std::string scheme = url.scheme();
    // Schemes are matched whatever their case, so "HTTP" finds "http". The parameter is an
    // unsigned char because tolower is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return openableSchemes_.contains(scheme);
}

bool UIApplication::canOpenURL(const NSURL& url) {
    // Recorded whatever the answer, and apart from the URLs passed to openURL.
    queriedURLs_.push_back(url);
    return isOpenable(url);
}

bool UIApplication::openURL(const NSURL& url) {
    // The URL is recorded even when its scheme is not openable; the result only says whether it
    // is.
    openedURLs_.push_back(url);
    return isOpenable(url);
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool /*animated*/) { statusBarStyle_ = style; }

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation /*animation*/) { statusBarHidden_ = hidden; }

CGRect UIApplication::statusBarFrame() const {
    // A hidden bar has an empty frame, so layout that subtracts its height gets 0 instead of 20.
    if (statusBarHidden_) return CGRectZero;
    return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 20);
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation) {
    // Observers hear only of a real change; setting the same orientation again posts nothing.
    if (orientation == statusBarOrientation_) return;
    statusBarOrientation_ = orientation;
    post(UIApplicationDidChangeStatusBarOrientationNotification);
}

std::shared_ptr<UIResponder> UIApplication::nextResponder() const {
    // A delegate need not be a responder. If it is not, or there is none, the cast gives nullptr
    // and the responder chain ends at the application.
    return std::dynamic_pointer_cast<UIResponder>(delegate_);
}
