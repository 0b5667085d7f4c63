/*
 * Lays the guide's pictures side by side in a paging scroll view and closes the guide once.
 * Scrolling only changes the colour behind the pictures. The end of a drag and a tap each work out
 * from the scroll offset whether the guide is finished, and both end in close(), which fades the
 * view, tells the delegate and removes the view.
 */
#include "app/WelcomeView_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "app/WelcomeView_iPhoneDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

void WelcomeView_iPhone::initWithFrame(CGRect /*frame*/) {
    KZView::initWithFrame(UIScreen::mainScreen()->bounds());
    setBackgroundColor(UIColor::clearColor());

    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, bounds());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setPagingEnabled(true);
    scrollView_->setDelegate(sharedAs<WelcomeView_iPhone>());
    scrollView_->setBackgroundColor(KZLibraries::colorWithHex(kFirstPageColor));
    addSubview(scrollView_);

    const CGFloat width = scrollView_->bounds().size.width;
    const CGFloat height = scrollView_->bounds().size.height;
    for (NSInteger i = 0; i < kPageCount; ++i) {
        const auto picture = KZLibraries::resourceImageNamed(pageImageName(i + 1));
        const CGSize size = picture ? picture->size() : CGSizeZero;
        // Fits the width and keeps the proportions: a 750 by 1000 picture on a 375 by 667 screen
        // becomes 500 high and starts at 83.5. A missing picture gets height 0, but its page keeps
        // its place.
        const CGFloat pictureHeight = size.width > 0 ? size.height * width / size.width : 0;
        auto page = make<UIImageView>(&UIImageView::initWithFrame,
                                      CGRectMake(width * i, (height - pictureHeight) / 2, width, pictureHeight));
        page->setImage(picture);
        scrollView_->addSubview(page);
    }
    scrollView_->setContentSize(CGSizeMake(width * kPageCount, height));

    // The action captures a plain this, as a shared pointer would make the guide hold itself
    // through the scroll view and the recognizer.
    auto tap = std::make_shared<UITapGestureRecognizer>(
        weak_from_this(), [this](UIGestureRecognizer& recognizer) { tapGestureAction(recognizer); });
    tap->setDelegate(sharedAs<WelcomeView_iPhone>());
    scrollView_->addGestureRecognizer(tap);
}

std::string WelcomeView_iPhone::pageImageName(NSInteger page) {
    const auto& screen = UIScreen::mainScreen();
    const CGFloat height = screen->bounds().size.height;
    const char* suffix = "";
    if (screen->scale() == 2 && height == 568)
        suffix = "_568h";
    else if (height == 667)
        suffix = "_750h";
    return NSString::stringWithFormat("guide%.2ld%@", static_cast<long>(page), suffix);
}

void WelcomeView_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    // The colour changes once the second page is fully in: on a 320-point screen 319 still counts
    // as the first page, 320 does not.
    const bool firstPage = scrollView.contentOffset().x < UIScreen::mainScreen()->bounds().size.width;
    scrollView.setBackgroundColor(KZLibraries::colorWithHex(firstPage ? kFirstPageColor : kLaterPageColor));
}

void WelcomeView_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    // With four pages of 320 points the last one starts at 1280 - 320 = 960, so the drag must end
    // beyond 1000; exactly 1000 does not close.
    if (scrollView.contentOffset().x > scrollView.contentSize().width - scrollView.bounds().size.width + kClosingPull) close();
}

bool WelcomeView_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

void WelcomeView_iPhone::tapGestureAction(UIGestureRecognizer& /*recognizer*/) {
    const CGFloat width = scrollView_->bounds().size.width;
    // Rounds to the nearest page, counted from 0. At width 320 an offset of 799 gives 2 and 800
    // gives 3, the last page. floor() matters at offset 0, where cutting -0.5 to 0 would give page
    // 1.
    const auto page = static_cast<NSInteger>(std::floor((scrollView_->contentOffset().x - width / 2) / width)) + 1;
    if (page == kPageCount - 1) close();
}

void WelcomeView_iPhone::close() {
    // A tap during the fade must not tell the delegate twice: it moves the start-up chain on.
    if (closing_) return;
    closing_ = true;
    // The closures share ownership, so the guide lives until the fade and the delegate call are
    // over.
    auto self = sharedAs<WelcomeView_iPhone>();
    UIView::animateWithDuration(
        kFadeDuration, [self] { self->setAlpha(0); },
        [self](bool) {
            DispatchQueue::main()->async([self] {
                // The delegate is looked up only now and may be gone; the guide is removed either
                // way.
                if (const auto delegate = self->delegate()) delegate->welcomeViewDidClose(*self);
                self->removeFromSuperview();
            });
        });
}
