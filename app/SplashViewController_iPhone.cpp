/*
 * Runs the launch screen as a chain of delayed calls on the main run loop. viewDidLoad schedules
 * dismiss as a time limit; setAdvertInfo cancels that and schedules displayAdverts, which either
 * ends the splash or counts the showing and starts the countdown. Timeouts, a tap on the skip area
 * and a followed link all leave through dismiss, which acts once. The count of showings is kept in
 * user defaults between launches, while the link to open travels through the application delegate.
 */
#include "app/SplashViewController_iPhone.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageView.h"
#include "app/AppDelegate.h"
#include "app/LaunchPictures.h"
#include "app/PageManager.h"
#include "common/StyleGuide_iPhone.h"
#include "common/SystemVersion.h"
#include "common/UIButton+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Found by name, as every screen of the app is.
[[maybe_unused]] const bool registered = Class::registerClass<SplashViewController_iPhone>("SplashViewController_iPhone");

// User defaults key of the dictionary that displayAdverts keeps between launches: the advert's
// version, the day it was last shown and how often it was shown that day, with its picture address
// and link.
constexpr const char* kAdvertInfoKey = "system_advert_info";

std::string skipTitle(NSInteger seconds) {
    return NSString::stringWithFormat(" %ld %@", static_cast<long>(seconds),
                                      NSBundle::mainBundle()->localizedStringForKey("Skip", std::string()));
}

// Null when there is no delegate or it has no window yet, so callers need a fallback.
std::shared_ptr<UIWindow> mainWindow() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->window() : nullptr;
}

}  // namespace

// The calls are registered under the raw this pointer, so they are withdrawn before that address
// can belong to another object.
SplashViewController_iPhone::~SplashViewController_iPhone() { cancelScheduledCalls(); }

void SplashViewController_iPhone::didReceiveMemoryWarning() { BaseViewController_iPhone::didReceiveMemoryWarning(); }

// Walks the launch images declared in the bundle's information dictionary and takes the first
// portrait entry whose size, written like "{320, 568}", equals the window's exactly. Without a
// window the screen's size stands in.
std::shared_ptr<UIImage> SplashViewController_iPhone::launchImage() {
    const auto window = mainWindow();
    const CGSize size = window ? window->bounds().size : UIScreen::mainScreen()->bounds().size;
    const Value entries = NSBundle::mainBundle()->objectForInfoDictionaryKey("UILaunchImages");
    for (NSUInteger i = 0; i < entries.count(); ++i) {
        const Value entry = entries[i];
        if (CGSizeEqualToSize(CGSizeFromString(entry["UILaunchImageSize"].stringValue()), size) &&
            entry["UILaunchImageOrientation"].stringValue() == "Portrait")
            return UIImage::imageNamed(entry["UILaunchImageName"].stringValue());
    }
    return nullptr;
}

void SplashViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    countdownSecond_ = kCountdownSeconds;
    const auto launch = launchImage();
    const CGRect bounds = view()->bounds();

    imageView_ = make<KZImageView>(&KZImageView::initWithFrame, bounds);
    imageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setBeforeContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setImage(launch);
    imageView_->setUserInteractionEnabled(true);
    // The handler captures plain this: a strong pointer would form a cycle, since this screen owns
    // the image view, which holds the recognizer.
    auto tap = std::make_shared<UITapGestureRecognizer>(
        weak_from_this(), [this](UIGestureRecognizer& recognizer) { imageViewTappedAction(recognizer); });
    tap->setDelegate(sharedAs<SplashViewController_iPhone>());
    imageView_->addGestureRecognizer(tap);
    view()->addSubview(imageView_);

    // Made without a target or action; imageViewTappedAction decides by position whether a tap was
    // meant for the button.
    skipButton_ = Addition::buttonWithTitle(skipTitle(countdownSecond_), StyleGuide_iPhone::summaryFontStyle(),
                                                     std::weak_ptr<void>(), nullptr);
    // On a 320-point-wide view the button spans 234 to 304, leaving 16 points at the right. From
    // iOS 7 on the view runs under the status bar, hence the extra 20 points at the top.
    skipButton_->setFrame(CGRectMake(bounds.size.width - 86, isSystem7OrLater() ? 28 : 8, 70, 24));
    skipButton_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    skipButton_->layer()->setCornerRadius(12);
    skipButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    skipButton_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    skipButton_->setImage(KZLibraries::imageWithColor(UIImage::imageNamed("icon_extension"), UIColor::whiteColor()),
                          UIControlStateNormal);
    skipButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -5, 0, 25));
    placeSkipArrow();
    // With interaction off, touches fall through to the image view beneath, whose recognizer
    // handles them all.
    skipButton_->setUserInteractionEnabled(false);
    skipButton_->setHidden(true);
    skipButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin);
    view()->addSubview(skipButton_);
}

void SplashViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    schedule(kConfigurationWait, &SplashViewController_iPhone::dismiss);
}

bool SplashViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

void SplashViewController_iPhone::imageViewTappedAction(UIGestureRecognizer& recognizer) {
    imageView_->setUserInteractionEnabled(false);
    const CGPoint point = recognizer.locationInView(view());
    // A negative inset enlarges the rectangle: the 70 by 24 button takes taps over 90 by 44
    // points.
    if (CGRectContainsPoint(CGRectInset(skipButton_->frame(), -kSkipTapOutset, -kSkipTapOutset), point))
        dismiss();
    else
        displayAdvertsDetail();
}

void SplashViewController_iPhone::setAdvertInfo(const Value& advertInfo) {
    // Drops the time limit set in viewDidLoad, or a countdown under way, so that an older call
    // cannot end the splash while the new record is being considered.
    cancelScheduledCalls();
    if (!advertInfo_.isNil() && advertInfo.isEqual(advertInfo_)) {
        schedule(kSettleDelay, &SplashViewController_iPhone::dismiss);
        return;
    }
    advertInfo_ = advertInfo;
    schedule(kSettleDelay, &SplashViewController_iPhone::displayAdverts);
}

void SplashViewController_iPhone::displayAdverts() {
    const std::string key = KZLibraries::utf8StringEncoding(advertInfo_["img"].stringValue()).value_or("");
    // Only whether the picture is there: the day's limit often means it is not shown, and the
    // picture view decodes it when it is.
    if (!KZImageCache::sharedImageCache()->diskImageExistsForKey(key)) {
        // Never downloaded and shown in one launch: the picture is for the next one.
        LaunchPictures::fetchForNextLaunch(key);
        dismiss();
        return;
    }
    const std::string version = advertInfo_["version"].stringValue();
    const NSInteger allowed = advertInfo_["day_show_times"].integerValue();
    // Tested after the picture, so a record with a limit of 0 still has its missing picture
    // fetched. A version is required because an empty stored one means that nothing was recorded
    // yet.
    if (version.empty() || allowed < 1 || key.empty()) {
        dismiss();
        return;
    }

    const auto delegate = AppDelegate::sharedAppDelegate();
    // Days are counted by the delegate's clock rather than the device's; without a delegate the
    // date is that of the epoch.
    const double serverClock = delegate ? delegate->timeInterval() : 0;
    const std::string today =
        KZLibraries::dateStringWithFormat(NSDate::dateWithTimeIntervalSince1970(serverClock), "yyyy-MM-dd").value_or("");
    const auto defaults = NSUserDefaults::standardUserDefaults();
    const Value kept = defaults->objectForKey(kAdvertInfoKey);
    Value stored = kept.isDictionary() ? kept.mutableCopy() : Value::mutableDictionary();

    const std::string storedVersion = stored["version"].stringValue();
    // A new version starts a fresh count, even if the previous advert had used up its showings
    // today.
    if (storedVersion.empty() || storedVersion != version) {
        stored = Value::mutableDictionary({{"version", Value(version)},
                                           {"img", Value(key)},
                                           {"link", Value(advertInfo_["link"].stringValue())},
                                           {"last_show_date", Value(today)},
                                           {"day_show_times", Value(1)}});
    } else if (stored["last_show_date"].stringValue() == today) {
        // In the stored record day_show_times is the number of showings so far, while in the
        // advert's record it is the limit. With a limit of 2, the first showing stores 1, the
        // second stores 2, and the third finds 2 >= 2 and ends the splash.
        const NSInteger shown = stored["day_show_times"].integerValue();
        if (shown >= allowed) {
            dismiss();
            return;
        }
        stored.setObject(Value(shown + 1), "day_show_times");
    } else {
        stored.setObject(Value(1), "day_show_times");
        stored.setObject(Value(today), "last_show_date");
    }

    // Written before the picture appears, so a showing cut short by the app's end still counts.
    defaults->setObject(stored, kAdvertInfoKey);
    defaults->synchronize();
    imageView_->setImageWithURL(NSURL::URLWithString(key), launchImage());
    skipButton_->setHidden(false);
    schedule(1, &SplashViewController_iPhone::countdown);
}

void SplashViewController_iPhone::displayAdvertsDetail() {
    const std::string link = advertInfo_["link"].stringValue();
    if (link.empty()) return;
    const Value info = PageManager::sharedManager()->specialLinkInfoWithLink(NSURL::URLWithString(link));
    // An ordinary web address gives nil and leaves the splash to its countdown; a special link
    // without pairs gives an empty record and still ends it.
    if (info.isNil()) return;
    // Handed over before dismiss, which moves the start-up chain on at once.
    if (const auto delegate = AppDelegate::sharedAppDelegate()) delegate->setPageTransitionInfo(info);
    dismiss();
}

void SplashViewController_iPhone::dismiss() {
    // Step 2 releases the splash, and a second step 2 would build a second shell.
    if (dismissed_) return;
    dismissed_ = true;
    // Keeps this object alive to the end of the method, as the delegate lets go of the splash
    // during the last call.
    const auto self = sharedAs<SplashViewController_iPhone>();
    cancelScheduledCalls();
    const auto window = mainWindow();
    // The fade goes on the window's layer, not this view's, so it covers the replacement of the
    // splash by what step 2 puts in the window. It must be added before that change.
    if (const auto shown = window ? window : view()->window()) {
        auto fade = CATransition::animation();
        fade->setDuration(kFadeDuration);
        fade->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        fade->setType(kCATransitionFade);
        shown->layer()->addAnimation(fade, "");
    }
    if (const auto delegate = AppDelegate::sharedAppDelegate()) delegate->setPageTransitionIndex(2);
}

void SplashViewController_iPhone::countdown() {
    // From 3, the ticks after one and two seconds show 2 and 1; the third finds 1 and ends the
    // splash, so 0 is never displayed.
    const NSInteger before = countdownSecond_;
    countdownSecond_ -= 1;
    if (before <= 1) {
        dismiss();
        return;
    }
    skipButton_->setTitle(skipTitle(countdownSecond_), UIControlStateNormal);
    // The title's width may have changed with the digit, and the arrow's position depends on it.
    placeSkipArrow();
    schedule(1, &SplashViewController_iPhone::countdown);
}

void SplashViewController_iPhone::placeSkipArrow() {
    // The arrow sits in the button's last 15 points, clear of the rounded end, after the text that
    // ends 25 points from the right. A right-aligned button lines its image up before its title, so
    // the arrow's area reaches past the right edge by the title's width to land there.
    const auto title = skipButton_->titleForState(UIControlStateNormal).value_or("");
    const CGFloat titleWidth = sizeWithFont(title, StyleGuide_iPhone::summaryFontStyle()).width;
    // With a title 30 points wide the right inset is -26, so the 70-point button's image area ends
    // at 96; less the title's 30, the arrow ends at 66, 4 points from the edge.
    skipButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, 55, 0, 4 - titleWidth));
}

// Registers the call under this, the target that cancelScheduledCalls clears as a whole. The weak
// pointer keeps a waiting call from prolonging the screen's life.
void SplashViewController_iPhone::schedule(double delay, void (SplashViewController_iPhone::*call)()) {
    std::weak_ptr<SplashViewController_iPhone> weakSelf = sharedAs<SplashViewController_iPhone>();
    NSRunLoop::mainRunLoop().performAfterDelay(this, delay, [weakSelf, call] {
        if (const auto self = weakSelf.lock()) ((*self).*call)();
    });
}

void SplashViewController_iPhone::cancelScheduledCalls() { NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this); }
