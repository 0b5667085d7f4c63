#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIControl.h"

// A stand-alone row of page dots drawn with images: its dots are image views inside the control,
// laid out as the banner's (see KZPageControlDots). The dot images are read by name from the
// application's images when the dots are shown.
class KZPageControl : public UIControl {
public:
    NSInteger numberOfPages() const { return numberOfPages_; }
    // Negative counts become 0 and the current page is kept within the pages (−1 without pages).
    // While pageControlVisible is on, a control of one page or none hides itself and leaves its dots
    // as they were; otherwise it shows itself and makes its dots anew.
    void setNumberOfPages(NSInteger pages);
    NSInteger currentPage() const { return currentPage_; }
    // Kept within the pages; the same page again changes nothing.
    void setCurrentPage(NSInteger page);
    bool pageControlVisible() const { return pageControlVisible_; }
    // Hides or shows the control.
    void setPageControlVisible(bool visible);
    // Kept for the owner; the control does not read it.
    bool pageControlEnabled() const { return pageControlEnabled_; }
    void setPageControlEnabled(bool enabled) { pageControlEnabled_ = enabled; }
    // Image names of the other pages' dots and of the current page's dot.
    const std::optional<std::string>& pageIndicatorImageName() const { return pageIndicatorImageName_; }
    void setPageIndicatorImageName(std::optional<std::string> name) { pageIndicatorImageName_ = std::move(name); }
    const std::optional<std::string>& pageIndicatorHighlightedImageName() const {
        return pageIndicatorHighlightedImageName_;
    }
    void setPageIndicatorHighlightedImageName(std::optional<std::string> name) {
        pageIndicatorHighlightedImageName_ = std::move(name);
    }

private:
    void changePageControlForIndex(NSInteger page);

    NSInteger numberOfPages_ = 0;
    NSInteger currentPage_ = 0;
    bool pageControlVisible_ = false;
    bool pageControlEnabled_ = false;
    std::optional<std::string> pageIndicatorImageName_ = "icon_banner_default";
    std::optional<std::string> pageIndicatorHighlightedImageName_ = "icon_banner_selected";
};
