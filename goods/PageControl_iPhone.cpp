/*
 * Draws a row of page dots and steps one page back or forward when touched. It keeps two page
 * numbers: currentPage_ is the one chosen, displayedPage_ the one drawn as filled. redraw copies
 * the first to the second and asks for drawing, so with defersCurrentPageDisplay_ set a new page
 * stays unseen until updateCurrentPageDisplay or another call that redraws.
 */
#include "goods/PageControl_iPhone.h"

#include <algorithm>
#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITouch.h"

void PageControl_iPhone::initWithFrame(CGRect frame) {
    UIControl::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    currentPageLineColor_ = UIColor::whiteColor();
    fillColor_ = StyleGuide_iPhone::redTextColor();
    otherPageLineColor_ = StyleGuide_iPhone::highlightedLightTextColor();
}

void PageControl_iPhone::setNumberOfPages(NSInteger pages) {
    numberOfPages_ = std::max<NSInteger>(pages, 0);
    // Fewer pages pull the current one back: on page 4 of 5, a change to 3 pages gives page 2. The
    // inner max keeps the upper bound from being -1 with no pages, as std::clamp needs a low bound
    // no greater than the high one.
    currentPage_ = std::clamp<NSInteger>(currentPage_, 0, std::max<NSInteger>(numberOfPages_ - 1, 0));
    // A single page needs no dots, so the control hides itself for one page or none.
    if (numberOfPages_ > 1) {
        setHidden(false);
        redraw();
    } else {
        setHidden(true);
    }
}

void PageControl_iPhone::setCurrentPage(NSInteger page) {
    // With no pages there is no valid range to clamp to, so the number of pages has to be set
    // before the current page.
    if (page == currentPage_ || numberOfPages_ == 0) return;
    currentPage_ = std::clamp<NSInteger>(page, 0, numberOfPages_ - 1);
    if (!defersCurrentPageDisplay_) redraw();
}

void PageControl_iPhone::updateCurrentPageDisplay() {
    if (defersCurrentPageDisplay_) redraw();
}

void PageControl_iPhone::setCurrentPageLineColor(std::shared_ptr<UIColor> color) {
    currentPageLineColor_ = std::move(color);
    redraw();
}

void PageControl_iPhone::setFillColor(std::shared_ptr<UIColor> color) {
    fillColor_ = std::move(color);
    redraw();
}

void PageControl_iPhone::setOtherPageLineColor(std::shared_ptr<UIColor> color) {
    otherPageLineColor_ = std::move(color);
    redraw();
}

void PageControl_iPhone::redraw() {
    displayedPage_ = currentPage_;
    setNeedsDisplay();
}

CGPoint PageControl_iPhone::centreOfDot(NSInteger index) const {
    const CGRect b = bounds();
    const auto n = static_cast<CGFloat>(numberOfPages_);
    // The row is n diameters plus n - 1 gaps, a gap being the spacing less one diameter; three
    // dots take 2 * kDotSpacing + 2 * kDotRadius. The max avoids a negative count of gaps when
    // there are no pages.
    const CGFloat rowWidth = 2 * kDotRadius * n + (kDotSpacing - 2 * kDotRadius) * std::max<CGFloat>(n - 1, 0);
    const CGFloat firstX = CGRectGetMidX(b) - rowWidth / 2;
    return CGPointMake(firstX + kDotSpacing * static_cast<CGFloat>(index), CGRectGetMidY(b) - kDotRadius);
}

bool PageControl_iPhone::beginTrackingWithTouch(UITouch& touch, UIEvent* event) {
    const bool tracking = UIControl::beginTrackingWithTouch(touch, event);
    if (numberOfPages_ == 0) return tracking;
    const CGPoint at = touch.locationInView(sharedAs<UIView>());
    // The left half steps back and the right half forward, whichever dot was hit, stopping at the
    // ends: on page 4 of 5, a touch on the right stays at 4.
    const NSInteger page = at.x < CGRectGetMidX(bounds()) ? std::max<NSInteger>(currentPage_ - 1, 0)
                                                          : std::min<NSInteger>(currentPage_ + 1, numberOfPages_ - 1);
    setCurrentPage(page);
    // Sent after the page is set, so a handler reads the new one. It is sent even when the page
    // stayed the same at either end.
    sendActionsForControlEvents(UIControlEventValueChanged);
    return tracking;
}

void PageControl_iPhone::drawRect(CGContext& context, CGRect) {
    context.setLineWidth(1);
    for (NSInteger i = 0; i < numberOfPages_; ++i) {
        const CGPoint centre = centreOfDot(i);
        const CGRect circle = CGRectMake(centre.x - kDotRadius, centre.y - kDotRadius, 2 * kDotRadius, 2 * kDotRadius);
        // Compares with the displayed page, so a drawing pass caused by something else does not
        // reveal a deferred change. The fill comes before the stroke, which would otherwise be
        // half covered by it.
        if (i == displayedPage_) {
            context.setFillColor(fillColor_);
            context.fillEllipseInRect(circle);
            context.setStrokeColor(currentPageLineColor_);
        } else {
            context.setStrokeColor(otherPageLineColor_);
        }
        context.strokeEllipseInRect(circle);
    }
}
