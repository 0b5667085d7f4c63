#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIImageView.h"

class KZImageViewDelegate;
class NSOperation;
class NSOperationQueue;

// An image view that shows the picture behind a URL: the placeholder at once, then a thumbnail of the
// display size from the shared image cache, else one made from the cached full picture, else the full
// picture downloaded on the queue that all image views share (three at a time), faded in.
// Thumbnails are cached per URL, display size and content mode, so a list decodes and scales a
// picture once. Cache lookups run on the main thread; every display goes through the main queue.
class KZImageView : public UIImageView {
public:
    explicit KZImageView(CGRect frame);
    ~KZImageView() override;

    void loadImage();
    void downloadImage(const NSURL& url);
    // Scaled to displaySize (fit for aspect fit, fill otherwise) and stored under its thumbnail key.
    std::shared_ptr<UIImage> createThumbImageFromSource(const std::shared_ptr<UIImage>& image,
                                                       const std::string& sourceUrl);
    void displayImage(const std::shared_ptr<UIImage>& image);

    void setImageWithURL(const std::optional<NSURL>& url);
    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage);
    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage, CGSize resetSize);
    // Drops the pending lookup and download and forgets the URL, so that it can be asked for again.
    void cancelLoadImage();
    void removeFromSuperview() override;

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
    std::shared_ptr<KZImageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KZImageViewDelegate>& delegate) { delegate_ = delegate; }
    CGSize displaySize() const { return displaySize_; }
    void setDisplaySize(CGSize size) { displaySize_ = size; }

    // The queue of every image view's downloads, width 3.
    static const std::shared_ptr<NSOperationQueue>& downloadQueue();

private:
    // What a lookup or download needs, read on the main thread when it is asked for, so that the
    // download thread never reads the view's changing fields.
    struct Request {
        std::string url;
        CGSize displaySize;
        UIViewContentMode endContentMode;
        bool showSourceImage;
    };
    Request currentRequest(std::string url) const;
    void load(const Request& request, const NSOperation* operation);
    void download(const NSURL& url, const Request& request, const NSOperation& operation);
    void showOnMainQueue(std::shared_ptr<UIImage> image);

    std::optional<std::string> imageUrl_;
    CGSize displaySize_ = CGSizeZero;
    UIViewContentMode beforeContentMode_ = UIViewContentMode::ScaleAspectFill;
    UIViewContentMode endContentMode_ = UIViewContentMode::ScaleAspectFit;
    bool animationEnabled_ = true;
    bool showSourceImage_ = false;
    std::weak_ptr<KZImageViewDelegate> delegate_;
    std::shared_ptr<NSOperation> loadOperation_;
    std::shared_ptr<NSOperation> downloadOperation_;
};
