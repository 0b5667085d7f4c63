#pragma once

#include <cstdint>
#include <memory>

#include "platform/uikit/UIControl.h"

class UIColor;

// A row of page dots drawn as circles: the current page's circle filled, the others only outlined.
// With defersCurrentPageDisplay the dots keep showing the page they showed until the owner asks for
// updateCurrentPageDisplay, so that a page that changes while nobody watches does not flicker.
// A touch in the left half goes one page back, in the right half one page on, and sends the
// value-changed actions. Made with make(); main thread only.
class PageControl_iPhone : public UIControl {
public:
    void initWithFrame(CGRect frame) override;

    NSInteger numberOfPages() const { return numberOfPages_; }
    // Below 1 counts as 0; the current page is kept within the pages. One page or none hides the dots.
    void setNumberOfPages(NSInteger pages);
    NSInteger currentPage() const { return currentPage_; }
    // Kept within the pages; the same page again, or a control without pages, changes nothing.
    void setCurrentPage(NSInteger page);
    // The page whose circle is filled now.
    NSInteger displayedPage() const { return displayedPage_; }
    // Only 0 is drawn; kept for the owner.
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }

    const std::shared_ptr<UIColor>& currentPageLineColor() const { return currentPageLineColor_; }
    void setCurrentPageLineColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& fillColor() const { return fillColor_; }
    void setFillColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& otherPageLineColor() const { return otherPageLineColor_; }
    void setOtherPageLineColor(std::shared_ptr<UIColor> color);

    bool defersCurrentPageDisplay() const { return defersCurrentPageDisplay_; }
    void setDefersCurrentPageDisplay(bool defers) { defersCurrentPageDisplay_ = defers; }
    // Shows the current page when the display is deferred.
    void updateCurrentPageDisplay();

    // The centre of each dot, in the control's coordinates.
    CGPoint centreOfDot(NSInteger index) const;

    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void drawRect(CGContext& context, CGRect rect) override;

    static constexpr CGFloat kDotRadius = 4;
    static constexpr CGFloat kDotSpacing = 14;

private:
    void redraw();

    NSInteger numberOfPages_ = 0;
    NSInteger currentPage_ = 0;
    NSInteger displayedPage_ = 0;
    int32_t type_ = 0;
    std::shared_ptr<UIColor> currentPageLineColor_;
    std::shared_ptr<UIColor> fillColor_;
    std::shared_ptr<UIColor> otherPageLineColor_;
    bool defersCurrentPageDisplay_ = false;
};
