#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UIView.h"

class PageControl_iPhone;
class PreviewImageViewDelegate;
class UIImageView;
class UILabel;
class ZoomingScrollView_iPhone;

// The goods' pictures full screen: one zoomable page a picture, swiped sideways, with 20 points of
// black between pages and page dots near the bottom. Only the pages in view are placed; pages that
// leave the view are kept for reuse, at most two of them. With showGraphics on, a pull past the last
// picture turns an arrow and, let go far enough, tells the delegate to go on to the picture details.
// The host keeps one preview, hidden between uses. Made with make(); main thread only.
class PreviewImageView_iPhone : public UIView, public UIScrollViewDelegate {
public:
    // Black between two pages, and how far past the end a pull must go.
    static constexpr CGFloat kPagePadding = 10;
    static constexpr CGFloat kPullDistance = 70;
    static constexpr std::size_t kMaximumSparePages = 2;

    void initWithFrame(CGRect frame) override;

    const std::vector<std::string>& imageURLData() const { return imageURLData_; }
    // Places the pages of the new list and sizes the content for it.
    void setImageURLData(std::vector<std::string> imageURLData);
    NSInteger index() const { return index_; }
    // Moves to that picture at once and shows it in the dots; −1 only forgets the picture. An index
    // outside the list changes nothing.
    void setIndex(NSInteger index);
    bool showGraphics() const { return showGraphics_; }
    void setShowGraphics(bool showGraphics);
    bool isDismiss() const { return isDismiss_; }
    // True tells the delegate that the preview is closing.
    void setIsDismiss(bool isDismiss);
    std::shared_ptr<PreviewImageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<PreviewImageViewDelegate>& delegate) { delegate_ = delegate; }

    // Opens the preview on the page at the current index (nothing without a page).
    void display();
    // Closes it from that page (nothing without a page).
    void dismissAnimation(bool animated);

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<PageControl_iPhone>& pageControl() const { return pageControl_; }
    const std::vector<std::shared_ptr<ZoomingScrollView_iPhone>>& visiblePages() const { return visiblePages_; }
    const std::vector<std::shared_ptr<ZoomingScrollView_iPhone>>& recycledPages() const { return recycledPages_; }
    std::shared_ptr<ZoomingScrollView_iPhone> pageView() const { return pageView_.lock(); }
    const std::shared_ptr<UIImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    // Where page i lies on the paging view.
    CGRect frameForPageAtIndex(NSInteger index) const;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

private:
    void tilePages();
    void recyclePage(const std::shared_ptr<ZoomingScrollView_iPhone>& page);
    CGSize contentSizeForPagingScrollView() const;
    CGFloat pageStride() const;
    void buildPullIndicator();
    void removePullIndicator();
    // The pull past the last picture, 0 to 1; nullopt while the delegate is busy or does not answer.
    std::optional<CGFloat> pullProgress(const UIScrollView& scrollView);
    std::shared_ptr<ZoomingScrollView_iPhone> pageForCommands() const;

    std::vector<std::string> imageURLData_;
    NSInteger index_ = -1;
    bool showGraphics_ = false;
    bool isDismiss_ = false;
    std::weak_ptr<PreviewImageViewDelegate> delegate_;

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<PageControl_iPhone> pageControl_;
    std::vector<std::shared_ptr<ZoomingScrollView_iPhone>> visiblePages_;
    std::vector<std::shared_ptr<ZoomingScrollView_iPhone>> recycledPages_;
    // Not owned: the page placed last, while it lives.
    std::weak_ptr<ZoomingScrollView_iPhone> pageView_;
    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<UILabel> statusLabel_;
};
