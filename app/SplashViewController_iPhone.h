#pragma once

#include <memory>

#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class KZImageView;
class UIButton;
class UIGestureRecognizer;
class UIImage;

// The first screen of a launch. It shows the launch image while the start configuration is awaited
// (5 s at most) and, when the configuration names a start advert whose picture is already cached and
// whose daily limit allows it, shows that picture for 3 s under a skip button that counts down. A tap
// near the skip button ends the splash; a tap elsewhere opens the advert's link after the splash.
// The end fades the window and moves the application delegate's start-up chain to step 2. Made with
// make(); main thread only.
class SplashViewController_iPhone : public BaseViewController_iPhone {
public:
    static constexpr NSInteger kCountdownSeconds = 3;
    // The longest wait for the start configuration.
    static constexpr double kConfigurationWait = 5;
    // Between the configuration's arrival and what follows.
    static constexpr double kSettleDelay = 0.5;
    // Taps this close around the skip button count as on it.
    static constexpr CGFloat kSkipTapOutset = 10;
    static constexpr double kFadeDuration = 0.2;

    // Scheduled calls go with the screen.
    ~SplashViewController_iPhone() override;
    void didReceiveMemoryWarning() override;
    void loadView() override;
    // Starts the wait for the configuration.
    void viewDidLoad() override;

    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    // Only the first tap counts.
    void imageViewTappedAction(UIGestureRecognizer& recognizer);

    // The start advert of the configuration ("startAd"), or nil. The same record again ends the
    // splash; another one is held and considered half a second later.
    void setAdvertInfo(const Value& advertInfo);
    const Value& advertInfo() const { return advertInfo_; }

    // Shows the held advert when its picture is cached and today's showings allow it; else ends.
    void displayAdverts();
    // Opens the advert's link once the splash has ended.
    void displayAdvertsDetail();
    // Ends the splash: start-up step 2.
    void dismiss();
    // One second of the skip button's countdown.
    void countdown();

    // The launch image of the main window's size in portrait, or nullptr.
    static std::shared_ptr<UIImage> launchImage();

    const std::shared_ptr<KZImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UIButton>& skipButton() const { return skipButton_; }
    NSInteger countdownSecond() const { return countdownSecond_; }

private:
    void placeSkipArrow();
    void schedule(double delay, void (SplashViewController_iPhone::*call)());
    void cancelScheduledCalls();

    Value advertInfo_;
    std::shared_ptr<KZImageView> imageView_;
    std::shared_ptr<UIButton> skipButton_;
    NSInteger countdownSecond_ = kCountdownSeconds;
    bool dismissed_ = false;
};
