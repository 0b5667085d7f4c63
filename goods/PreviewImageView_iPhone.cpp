/*
 * Shows a row of pictures on a paging scroll view and keeps page views just for the slots in view.
 * A new list or a scroll leads to tilePages, which recycles pages that left the range and fills
 * the missing slots from the spare ones before it makes new ones. The same scroll callback turns
 * the distance past the last picture into a 0 to 1 value that drives the arrow and its text, and
 * letting go at 1 tells the delegate. The dots defer their display, so each change of page needs a
 * separate call before it shows. initWithFrame must run first, since the other methods use the
 * views it makes.
 */
#include "goods/PreviewImageView_iPhone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/StyleGuide_iPhone.h"
#include "goods/PageControl_iPhone.h"
#include "goods/PreviewImageViewDelegate.h"
#include "goods/ZoomingScrollView_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr CGFloat kDotsWidth = 200;
constexpr CGFloat kDotsHeight = 100;
// The dots' top, above the preview's bottom.
constexpr CGFloat kDotsTopToBottom = 100;
// A slot counts as in view only when more of it than this shows.
constexpr CGFloat kVisibleSlotPart = 20;
constexpr CGFloat kArrowLeftOfSlot = 12;
constexpr CGFloat kLabelRightOfArrow = 8;
constexpr CGFloat kLabelWidth = 20;

// Rounds to the device's pixel grid: at scale 2, 10.3 points are 20.6 pixels, rounded to 21, which
// gives 10.5 points. A scale of 0 would divide by zero, so whole points are used then.
CGFloat wholePixels(CGFloat points) {
    const CGFloat scale = UIScreen::mainScreen()->scale();
    return scale > 0 ? std::round(points * scale) / scale : std::round(points);
}

}  // namespace

void PreviewImageView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    const CGRect b = bounds();

    CGRect paging = b;
    // The paging view is wider than the preview by one padding on each side, because a paging
    // scroll view moves by its own width. For a preview 320 wide it starts at −10 and is 340 wide,
    // so the black gaps come to rest outside the screen.
    paging.origin.x = wholePixels(paging.origin.x - kPagePadding);
    paging.size.width = wholePixels(paging.size.width + 2 * kPagePadding);
    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, paging);
    scrollView_->setPagingEnabled(true);
    scrollView_->setBackgroundColor(UIColor::blackColor());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>(sharedAs<PreviewImageView_iPhone>()));
    scrollView_->setContentSize(contentSizeForPagingScrollView());
    addSubview(scrollView_);

    pageControl_ = make<PageControl_iPhone>(
        &PageControl_iPhone::initWithFrame,
        CGRectMake((b.size.width - kDotsWidth) / 2, b.size.height - kDotsTopToBottom, kDotsWidth, kDotsHeight));
    // From here on setCurrentPage alone leaves the filled dot where it is;
    // updateCurrentPageDisplay has to follow when the change should show.
    pageControl_->setDefersCurrentPageDisplay(true);
    addSubview(pageControl_);
}

CGFloat PreviewImageView_iPhone::pageStride() const { return scrollView_->bounds().size.width; }

// With a stride of 340, page 2 starts at 690 and is 320 wide: the slot runs from 680 to 1020 and
// loses 10 points at each end.
CGRect PreviewImageView_iPhone::frameForPageAtIndex(NSInteger index) const {
    const CGFloat stride = pageStride();
    return CGRectMake(stride * static_cast<CGFloat>(index) + kPagePadding, 0, stride - 2 * kPagePadding,
                      scrollView_->bounds().size.height);
}

// For one picture on a preview 320 wide this gives 350 against a paging view of 340, so the
// content can move 10 points. Several pictures take one stride each, three of them 1020.
CGSize PreviewImageView_iPhone::contentSizeForPagingScrollView() const {
    const CGSize size = scrollView_->bounds().size;
    // One picture still scrolls a little, so that it can be pulled past.
    if (imageURLData_.size() == 1) return CGSizeMake(bounds().size.width + 3 * kPagePadding, size.height);
    return CGSizeMake(size.width * static_cast<CGFloat>(imageURLData_.size()), size.height);
}

void PreviewImageView_iPhone::setImageURLData(std::vector<std::string> imageURLData) {
    imageURLData_ = std::move(imageURLData);
    pageControl_->setNumberOfPages(static_cast<NSInteger>(imageURLData_.size()));
    // The placed pages show pictures of the old list: they are placed again for the new one.
    for (const auto& page : visiblePages_) recyclePage(page);
    // Cleared before tilePages, which would otherwise take the old pages with matching indices as
    // already placed and leave the old pictures on them.
    visiblePages_.clear();
    tilePages();
    scrollView_->setContentSize(contentSizeForPagingScrollView());
    // The indicator sits in the slot after the last picture, so a list of another length moves it.
    if (showGraphics_) buildPullIndicator();
}

void PreviewImageView_iPhone::setIndex(NSInteger index) {
    // −1 passes and is stored, but there is no slot to scroll to, so the offset and the dots stay
    // as they are.
    if (index < -1 || index >= static_cast<NSInteger>(imageURLData_.size())) return;
    index_ = index;
    if (index == -1) return;
    scrollView_->setContentOffset(CGPointMake(pageStride() * static_cast<CGFloat>(index), 0), false);
    pageControl_->setCurrentPage(index);
    pageControl_->updateCurrentPageDisplay();
}

void PreviewImageView_iPhone::setShowGraphics(bool showGraphics) {
    showGraphics_ = showGraphics;
    if (showGraphics_) buildPullIndicator();
}

void PreviewImageView_iPhone::setIsDismiss(bool isDismiss) {
    isDismiss_ = isDismiss;
    if (!isDismiss_) return;
    if (auto d = delegate()) d->previewImageViewDidDismiss(*this);
}

// Falls back to the page placed last when the current index has no placed page, for instance while
// index_ is −1. The result is null when that page is gone too.
std::shared_ptr<ZoomingScrollView_iPhone> PreviewImageView_iPhone::pageForCommands() const {
    // The page of the current picture when it is placed: a page placed while swiping on may have left
    // the view since.
    for (const auto& page : visiblePages_) {
        if (index_ >= 0 && page->index() == index_) return page;
    }
    return pageView_.lock();
}

void PreviewImageView_iPhone::display() {
    if (auto page = pageForCommands()) page->show();
}

void PreviewImageView_iPhone::dismissAnimation(bool animated) {
    if (auto page = pageForCommands()) page->dismiss(animated);
}

void PreviewImageView_iPhone::tilePages() {
    const auto count = static_cast<NSInteger>(imageURLData_.size());
    const CGRect visible = scrollView_->bounds();
    const CGFloat stride = pageStride();
    // An empty range, last before first, is what stays for an empty list or a view without width:
    // every placed page is then recycled and the loop that places pages does not run.
    NSInteger first = 0;
    NSInteger last = -1;
    if (count > 0 && stride > 0) {
        // With a stride of 340 at rest on page 1, the view spans 340 to 680: first is 360 / 340
        // and last is 659 / 340, both 1. Halfway on, at 500, they are 520 / 340 and 819 / 340, so
        // pages 1 and 2 are placed.
        first = static_cast<NSInteger>(std::floor((CGRectGetMinX(visible) + kVisibleSlotPart) / stride));
        last = static_cast<NSInteger>(std::floor((CGRectGetMaxX(visible) - kVisibleSlotPart - 1) / stride));
        // Pulling past either end gives indices outside the list; clamping keeps the end page
        // placed and the later access to imageURLData_ in range.
        first = std::clamp<NSInteger>(first, 0, count - 1);
        last = std::clamp<NSInteger>(last, 0, count - 1);
    }

    std::vector<std::shared_ptr<ZoomingScrollView_iPhone>> stillVisible;
    for (const auto& page : visiblePages_) {
        if (page->index() >= first && page->index() <= last) {
            stillVisible.push_back(page);
            continue;
        }
        recyclePage(page);
    }
    visiblePages_ = std::move(stillVisible);
    while (recycledPages_.size() > kMaximumSparePages) recycledPages_.erase(recycledPages_.begin());

    for (NSInteger index = first; index <= last; ++index) {
        const bool placed = std::any_of(visiblePages_.begin(), visiblePages_.end(),
                                        [index](const auto& page) { return page->index() == index; });
        if (placed) continue;
        std::shared_ptr<ZoomingScrollView_iPhone> page;
        if (!recycledPages_.empty()) {
            page = recycledPages_.back();
            recycledPages_.pop_back();
        } else {
            page = make<ZoomingScrollView_iPhone>(&ZoomingScrollView_iPhone::initWithFrame, frameForPageAtIndex(index));
        }
        visiblePages_.push_back(page);
        // A reused page still has the frame of its old slot, so the frame is set again for both
        // kinds of page.
        page->setFrame(frameForPageAtIndex(index));
        page->setIndex(index);
        page->setImageName(imageURLData_[static_cast<std::size_t>(index)]);
        scrollView_->addSubview(page);
        pageView_ = page;
    }
}

// The page goes into the spare list first, which keeps it alive once it has left its superview and
// visiblePages_.
void PreviewImageView_iPhone::recyclePage(const std::shared_ptr<ZoomingScrollView_iPhone>& page) {
    recycledPages_.push_back(page);
    page->prepareForReuse();
    page->removeFromSuperview();
}

void PreviewImageView_iPhone::removePullIndicator() {
    if (iconImageView_) iconImageView_->removeFromSuperview();
    if (statusLabel_) statusLabel_->removeFromSuperview();
    iconImageView_.reset();
    statusLabel_.reset();
}

// Starts by removing the old arrow and label, so it can be called again after each change of the
// list without doubling them.
void PreviewImageView_iPhone::buildPullIndicator() {
    removePullIndicator();
    if (imageURLData_.empty()) return;
    const CGRect beyond = frameForPageAtIndex(static_cast<NSInteger>(imageURLData_.size()));
    const CGRect b = bounds();

    iconImageView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_circular_arrow"));
    CGRect arrow = iconImageView_->frame();
    arrow.origin = CGPointMake(CGRectGetMinX(beyond) - kArrowLeftOfSlot, b.size.height / 2);
    iconImageView_->setFrame(arrow);
    scrollView_->addSubview(iconImageView_);

    // A column 20 points wide and as tall as the preview is wide, centred on its height: for 320
    // by 480 it runs from 80 to 400. Without a line limit the text wraps downwards in it.
    statusLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                 CGRectMake(CGRectGetMaxX(arrow) + kLabelRightOfArrow, (b.size.height - b.size.width) / 2,
                                            kLabelWidth, b.size.width));
    statusLabel_->setBackgroundColor(UIColor::clearColor());
    statusLabel_->setNumberOfLines(0);
    statusLabel_->setTextAlignment(NSTextAlignment::Center);
    statusLabel_->setTextColor(UIColor::whiteColor());
    statusLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    statusLabel_->setText(NSLocalizedString("SlidingViewGraphicDetails"));
    scrollView_->addSubview(statusLabel_);
}

std::optional<CGFloat> PreviewImageView_iPhone::pullProgress(const UIScrollView& scrollView) {
    const auto d = delegate();
    if (!d) return std::nullopt;
    const auto loading = d->previewImageViewIsLoading(*this);
    if (!loading || *loading) return std::nullopt;
    // The offset at which the content ends. Three pictures with a stride of 340 end at 680, so an
    // offset of 715 is half of the 70 points and gives 0.5; offsets before the end give 0.
    const CGFloat end = scrollView.contentSize().width - scrollView.bounds().size.width;
    return std::clamp<CGFloat>((scrollView.contentOffset().x - end) / kPullDistance, 0, 1);
}

void PreviewImageView_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    tilePages();
    if (showGraphics_) {
        const auto pull = pullProgress(scrollView);
        if (!pull) return;
        // A full pull turns the arrow by half a circle, and the text changes at the same value, 1,
        // that scrollViewDidEndDragging asks for.
        if (iconImageView_) iconImageView_->setTransform(CGAffineTransformMakeRotation(*pull * std::numbers::pi));
        if (statusLabel_)
            statusLabel_->setText(NSLocalizedString(*pull < 1 ? "SlidingViewGraphicDetails" : "ReleaseTheViewGraphicDetails"));
    }
    const CGFloat stride = pageStride();
    if (stride <= 0) return;
    // The nearest page counts: with a stride of 340, an offset of 500 is page 1 and 520 is page 2.
    const auto page = static_cast<NSInteger>(std::round(scrollView.contentOffset().x / stride));
    if (page != pageControl_->currentPage()) pageControl_->setCurrentPage(page);
    if (scrollView.isDragging()) pageControl_->updateCurrentPageDisplay();
}

void PreviewImageView_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    if (scrollView.isDragging() || !showGraphics_) return;
    const auto pull = pullProgress(scrollView);
    if (!pull || *pull < 1) return;
    if (auto d = delegate()) d->previewImageViewDidScroll(*this);
}
