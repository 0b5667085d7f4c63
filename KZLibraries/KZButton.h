#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIButton.h"

class NSOperation;
class NSOperationQueue;

// A button whose normal-state image is the picture behind a URL, loaded as KZImageView loads it, on a
// download queue of its own that all URL buttons share (three at a time). Without a display size it
// follows its own size, and it loads a new thumbnail when that size changes.
class KZButton : public UIButton {
public:
    explicit KZButton(CGRect frame);
    ~KZButton() override;

    void loadImage();
    void downloadImage(const NSURL& url);
    // Scaled to the target size (fit for aspect fit, fill otherwise) and stored under its thumbnail key.
    std::shared_ptr<UIImage> createThumbImageFromSource(const std::shared_ptr<UIImage>& image,
                                                       const std::string& sourceUrl);
    void displayImage(const std::shared_ptr<UIImage>& image);

    void setImageWithURL(const std::optional<NSURL>& url);
    // No display size: the button's own size, whatever it is when the picture is looked up.
    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage);
    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage, CGSize resetSize);
    void cancelLoadImage();
    void removeFromSuperview() override;
    void setFrame(CGRect frame) override;

    UIViewContentMode beforeContentMode() const { return beforeContentMode_; }
    void setBeforeContentMode(UIViewContentMode mode) { beforeContentMode_ = mode; }
    UIViewContentMode endContentMode() const { return endContentMode_; }
    void setEndContentMode(UIViewContentMode mode) { endContentMode_ = mode; }
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> url) { imageUrl_ = std::move(url); }
    bool animationEnabled() const { return animationEnabled_; }
    void setAnimationEnabled(bool enabled) { animationEnabled_ = enabled; }
    bool showSourceImage() const { return showSourceImage_; }
    void setShowSourceImage(bool show) { showSourceImage_ = show; }
    CGSize displaySize() const { return displaySize_; }
    void setDisplaySize(CGSize size) { displaySize_ = size; }

    // The queue of every URL button's downloads, width 3.
    static const std::shared_ptr<NSOperationQueue>& downloadQueue();

private:
    // Read on the main thread when the picture is asked for; the download thread reads only this.
    struct Request {
        std::string url;
        CGSize size;   // the display size, or the button's size when there is none
        UIViewContentMode endContentMode;
        bool showSourceImage;
    };
    Request currentRequest(std::string url) const;
    CGSize targetSize() const;
    void load(const Request& request, const NSOperation* operation);
    void download(const NSURL& url, const Request& request, const NSOperation& operation);
    void showOnMainQueue(std::shared_ptr<UIImage> image);

    std::optional<std::string> imageUrl_;
    CGSize displaySize_ = CGSizeZero;
    UIViewContentMode beforeContentMode_ = UIViewContentMode::ScaleAspectFill;
    UIViewContentMode endContentMode_ = UIViewContentMode::ScaleAspectFit;
    bool animationEnabled_ = true;
    bool showSourceImage_ = false;
    std::shared_ptr<UIImage> placeholderImage_;
    std::shared_ptr<NSOperation> loadOperation_;
    std::shared_ptr<NSOperation> downloadOperation_;
};
