#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZView.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class UIGestureRecognizer;
class UIScrollView;
class WelcomeView_iPhoneDelegate;

// The first-launch guide: four full-screen pictures paged sideways over the window. A tap on the last
// page, or a pull more than 40 points past it, fades the guide out; then the delegate hears of it and
// the guide leaves its superview. Made with make<WelcomeView_iPhone>(&WelcomeView_iPhone::initWithFrame,
// frame); main thread only.
class WelcomeView_iPhone : public KZView, public UIGestureRecognizerDelegate, public UIScrollViewDelegate {
public:
    static constexpr NSInteger kPageCount = 4;
    // How far past the start of the last page a pull must end to close the guide.
    static constexpr CGFloat kClosingPull = 40;
    static constexpr double kFadeDuration = 0.3;
    static constexpr unsigned kFirstPageColor = 0xCAE8F2;
    static constexpr unsigned kLaterPageColor = 0xFBF4D7;

    // The frame given is not used: the guide always covers the main screen.
    void initWithFrame(CGRect frame) override;

    // The picture name of a page (1 to 4) on the main screen: "guide01_568h" on a 568-point screen of
    // scale 2, "guide01_750h" on a 667-point screen, "guide01" on any other.
    static std::string pageImageName(NSInteger page);

    std::shared_ptr<WelcomeView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<WelcomeView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

    // The page colour under pictures shorter than the screen follows the offset.
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    // Closes on the last page only.
    void tapGestureAction(UIGestureRecognizer& recognizer);

private:
    void close();

    std::shared_ptr<UIScrollView> scrollView_;
    std::weak_ptr<WelcomeView_iPhoneDelegate> delegate_;
    bool closing_ = false;
};
