/*
 * Draws a centred row of page dots and turns a tap into a step of one page. Both the setters and
 * the tap go through the same clamping, so the current page stays within the pages. Dot positions
 * are worked out afresh from the bounds on each draw, so the setters only have to ask for a
 * redraw.
 */
#include "platform/uikit/UIPageControl.h"

#include <algorithm>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITouch.h"

namespace {

constexpr CGFloat kDotSize = 7;
// Measured from one dot's left edge to the next, which leaves 9 points empty between two dots.
constexpr CGFloat kDotPitch = 16;
constexpr CGFloat kRowHeight = 37;

}  // namespace

void UIPageControl::initWithFrame(CGRect frame) {
    UIControl::initWithFrame(frame);
    setOpaque(false);
}

void UIPageControl::setNumberOfPages(NSInteger pages) {
    numberOfPages_ = std::max<NSInteger>(0, pages);
    // With page 4 current, a drop to 3 pages makes page 2 current. The inner max keeps the upper
    // limit at 0 without pages, as std::clamp needs a limit not below the lower one.
    currentPage_ = std::clamp<NSInteger>(currentPage_, 0, std::max<NSInteger>(0, numberOfPages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(NSInteger page) {
    currentPage_ = std::clamp<NSInteger>(page, 0, std::max<NSInteger>(0, numberOfPages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UIPageControl::pageIndicatorTintColor() const {
    return pageIndicatorTintColor_ ? pageIndicatorTintColor_ : UIColor::colorWithWhite(1, 0.2);
}

void UIPageControl::setPageIndicatorTintColor(std::shared_ptr<UIColor> color) {
    // Null brings the default back, since the getter substitutes it.
    pageIndicatorTintColor_ = std::move(color);
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UIPageControl::currentPageIndicatorTintColor() const {
    return currentPageIndicatorTintColor_ ? currentPageIndicatorTintColor_ : UIColor::whiteColor();
}

void UIPageControl::setCurrentPageIndicatorTintColor(std::shared_ptr<UIColor> color) {
    currentPageIndicatorTintColor_ = std::move(color);
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(NSInteger pages) const {
    // The last dot has no gap after it: 3 pages take 16 * 3 - 9 = 39 points.
    return CGSizeMake(pages > 0 ? kDotPitch * static_cast<CGFloat>(pages) - (kDotPitch - kDotSize) : 0, kRowHeight);
}

CGSize UIPageControl::sizeThatFits(CGSize /*size*/) const { return sizeForNumberOfPages(numberOfPages_); }

CGRect UIPageControl::rectForPage(NSInteger page) const {
    const CGRect box = bounds();
    // In bounds 100 wide from 0, 3 pages start at 50 - 19.5 = 30.5 and the last dot ends at 69.5.
    // The page itself is not range checked.
    const CGFloat left = CGRectGetMidX(box) - sizeForNumberOfPages(numberOfPages_).width / 2;
    return CGRectMake(left + kDotPitch * static_cast<CGFloat>(page), CGRectGetMidY(box) - kDotSize / 2, kDotSize, kDotSize);
}

void UIPageControl::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    if (!touch || !isTouchInside() || numberOfPages_ == 0) return;
    const auto me = std::static_pointer_cast<UIView>(weak_from_this().lock());
    const bool back = touch->locationInView(me).x < CGRectGetMidX(bounds());
    const NSInteger before = currentPage_;
    setCurrentPage(currentPage_ + (back ? -1 : 1));
    // At either end the clamp leaves the page as it was, and no event is sent.
    if (currentPage_ != before) sendActions(UIControlEventValueChanged, event);
}

void UIPageControl::drawRect(CGContext& context, CGRect /*rect*/) {
    if (numberOfPages_ == 0 || (hidesForSinglePage_ && numberOfPages_ == 1)) return;
    context.saveGState();
    for (NSInteger page = 0; page < numberOfPages_; ++page) {
        context.setFillColor(page == currentPage_ ? currentPageIndicatorTintColor() : pageIndicatorTintColor());
        context.fillEllipseInRect(rectForPage(page));
    }
    context.restoreGState();
}
