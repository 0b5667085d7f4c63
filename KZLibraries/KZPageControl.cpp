/*
 * Keeps a page count and a current page in step with a row of image dots. Each change clamps the
 * page first and then redraws through KZPageControlDots, which builds dots in an empty row and
 * otherwise only updates those it finds.
 */
#include "KZLibraries/KZPageControl.h"

#include <algorithm>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZPageControlDots.h"
#include "platform/graphics/UIImage.h"

namespace {

std::shared_ptr<UIImage> imageNamed(const std::optional<std::string>& name) {
    return name ? UIImage::imageNamed(*name) : nullptr;
}

// Within [0, pages − 1]; −1 when there are no pages.
NSInteger clampedPage(NSInteger page, NSInteger pages) { return std::min(std::max<NSInteger>(page, 0), pages - 1); }

}  // namespace

void KZPageControl::setNumberOfPages(NSInteger pages) {
    numberOfPages_ = std::max<NSInteger>(pages, 0);
    // Going from 5 pages to 3 while on page 4 lands on page 2; a page of −1 becomes 0 once pages
    // exist.
    currentPage_ = clampedPage(currentPage_, numberOfPages_);
    if (pageControlVisible_) {
        if (numberOfPages_ <= 1) {
            setHidden(true);
            return;
        }
        setHidden(false);
    }
    // Without emptying the row, the old dots would be reused and their number would not follow the
    // new count.
    KZLibraries::removeAllSubviews(*this);
    // The dots show the page the control is on, so that they and currentPage never disagree.
    changePageControlForIndex(currentPage_);
}

void KZPageControl::setCurrentPage(NSInteger page) {
    if (page == currentPage_) return;
    currentPage_ = clampedPage(page, numberOfPages_);
    changePageControlForIndex(currentPage_);
}

void KZPageControl::setPageControlVisible(bool visible) {
    if (visible == pageControlVisible_) return;
    pageControlVisible_ = visible;
    setHidden(!visible);
}

void KZPageControl::changePageControlForIndex(NSInteger page) {
    KZPageControlDots::changePageControlForIndex(*this, numberOfPages_, page,
                                                 imageNamed(pageIndicatorHighlightedImageName_),
                                                 imageNamed(pageIndicatorImageName_));
}
