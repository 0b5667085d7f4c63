#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class KZImageView;
class PreviewImageView_iPhone;
class UIGestureRecognizer;
class UITapGestureRecognizer;

// One page of the image preview: a zooming scroll view around one picture, its own delegate. One tap
// closes the preview, two taps zoom in around the finger (or back out). The page opens and closes the
// preview it lies in (its superview's superview) with the picture sliding in from under the
// navigation bar. Pages are reused for other pictures. Made with make(); main thread only.
class ZoomingScrollView_iPhone : public UIScrollView, public UIScrollViewDelegate {
public:
    static constexpr CGFloat kMinimumZoomScale = 1;
    static constexpr CGFloat kMaximumZoomScale = 3;
    // Where the picture starts when the preview opens and goes back to when it closes.
    static constexpr CGFloat kPictureRestingTop = 64;

    void initWithFrame(CGRect frame) override;

    NSInteger index() const { return index_; }
    void setIndex(NSInteger index) { index_ = index; }
    const std::optional<std::string>& imageName() const { return imageName_; }
    // Shows the picture at that address (nothing more for none).
    void setImageName(std::optional<std::string> imageName);

    // Back to the whole picture, square and centred, loading it again from its address.
    void displayImage();
    // The zoom at which the picture fills the page, when page and picture are nearly of one shape;
    // else the minimum.
    CGFloat initialZoomScaleWithMinScale() const;
    void handleSingleTap(UIGestureRecognizer& recognizer);
    void handleDoubleTap(UIGestureRecognizer& recognizer);
    // Opens the preview this page lies in.
    void show();
    // Closes it; the preview stops pointing at a picture and tells its delegate at once.
    void dismiss(bool animated);
    // Forgets the picture before the page is kept for reuse.
    void prepareForReuse();

    const std::shared_ptr<KZImageView>& browserImageView() const { return browserImageView_; }

    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView& scrollView) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    void layoutSubviews() override;

private:
    // The preview this page lies in; null when it lies in none.
    std::shared_ptr<PreviewImageView_iPhone> preview() const;

    std::shared_ptr<KZImageView> browserImageView_;
    NSInteger index_ = -1;
    std::optional<std::string> imageName_;
};
