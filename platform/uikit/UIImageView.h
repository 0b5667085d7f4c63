#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class NSTimer;
class UIImage;

// Shows a picture as its layer's contents, placed by the view's content mode (scale to fill, aspect
// fit and fill, centre, the edges and the corners), at the picture's own scale. It takes no touches, as
// on the phone.
//
// Frame animation: startAnimating shows animationImages in turn on the run loop's clock, each for
// animationDuration ÷ their count (1/30 s each when the duration is 0), animationRepeatCount times
// (0: until stopped); stopping, or the end of the last round, shows the image again.
class UIImageView : public UIView {
public:
    ~UIImageView() override;
    void initWithFrame(CGRect frame) override;
    // Framed to the picture's size at the origin.
    virtual void initWithImage(std::shared_ptr<UIImage> image);
    virtual void initWithImageHighlightedImage(std::shared_ptr<UIImage> image,
                                               std::shared_ptr<UIImage> highlightedImage);

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    // Shown instead of the image while highlighted, when there is one.
    const std::shared_ptr<UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    const std::vector<std::shared_ptr<UIImage>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<UIImage>> images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double duration) { animationDuration_ = duration; }
    NSInteger animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(NSInteger count) { animationRepeatCount_ = count; }
    // Without animation images nothing starts; starting again starts over.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }

    // The shown picture's size (zero without one).
    CGSize sizeThatFits(CGSize size) const override;

private:
    void showFrameAt(double now);
    void updateContents();
    void showPicture(const std::shared_ptr<UIImage>& picture);

    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<UIImage>> animationImages_;
    double animationDuration_ = 0;
    NSInteger animationRepeatCount_ = 0;
    std::shared_ptr<NSTimer> timer_;
    double animationStart_ = 0;
};
