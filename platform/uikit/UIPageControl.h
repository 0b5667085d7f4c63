#pragma once

#include <memory>

#include "platform/uikit/UIControl.h"

class UIColor;

// A row of page dots, 7 points wide and 16 apart, centred in the bounds, the current page's dot in its
// own colour. A tap on the left half goes one page back, on the right half one page on (never past the
// ends); a change sends value changed.
class UIPageControl : public UIControl {
public:
    void initWithFrame(CGRect frame) override;

    // Negative counts become 0; the current page is kept within the pages (0 without pages).
    NSInteger numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(NSInteger pages);
    NSInteger currentPage() const { return currentPage_; }
    void setCurrentPage(NSInteger page);
    // With a single page (or none) no dot is drawn.
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    // By default white at alpha 0.2 for the other pages and white for the current one.
    std::shared_ptr<UIColor> pageIndicatorTintColor() const;
    void setPageIndicatorTintColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> currentPageIndicatorTintColor() const;
    void setCurrentPageIndicatorTintColor(std::shared_ptr<UIColor> color);

    // The dots' row: 16 points a page less the last gap, 37 high.
    CGSize sizeForNumberOfPages(NSInteger pages) const;
    CGSize sizeThatFits(CGSize size) const override;
    // The dot of a page, in the bounds' coordinates.
    CGRect rectForPage(NSInteger page) const;

    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    NSInteger numberOfPages_ = 0;
    NSInteger currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    std::shared_ptr<UIColor> pageIndicatorTintColor_;
    std::shared_ptr<UIColor> currentPageIndicatorTintColor_;
};
