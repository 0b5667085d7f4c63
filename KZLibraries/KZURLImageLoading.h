#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

class NSOperation;
class NSOperationQueue;
class UIImage;

// The picture behind a URL, for a view of class View (the URL image view and the URL button): the
// thumbnail of the wanted size from the shared image cache, else one made from the cached full
// picture, else the full picture downloaded on the view class's own queue. Thumbnail lookups run on
// the main thread; downloads run on the download queue, where a downloaded picture whose size is
// known is made into its thumbnail at once; a picture whose bytes are at hand (in the cache, or come
// while the view had no size) is read, scaled and encoded on the thumbnail queue (KZThumbnail.h),
// never behind downloads of other pictures; every display goes through the main queue. Lookups and
// downloads hold the view weakly (a view is released, and so destroyed, on the main thread only), so
// a view that goes away is shown nothing; and a picture is shown, and its success or failure
// reported, only while the view still wants its URL, so a reused cell that was asked for another
// picture meanwhile never shows the old one. Without a display size a picture is made to the size the
// view has when it is shown, so a view may be asked before its first layout: its downloaded picture
// goes to the main thread as bytes, and one still without a size waits for a layout to give it one,
// holding only those bytes, or nothing when the cache has it; so a thumbnail is made on the thumbnail
// queue whichever way the size came, and no decoded picture waits in any queue.
// Defined for UIImageView and UIButton only.
template <class View>
class KZURLImageLoading : public View {
public:
    // Where the picture of the URL asked for last stands. A picture that could not be shown (its
    // download failed, or it came to nothing) is not done: the same URL asked again starts again.
    enum class LoadState { idle, loading, shown, unshown };

    ~KZURLImageLoading() override;

    void loadImage();
    // Downloads the picture now, on the calling thread, and shows it if the view still wants the URL.
    void downloadImage(const NSURL& url);
    // Scaled to the thumbnail size (fit for aspect fit, fill otherwise) and stored under its thumbnail key.
    std::shared_ptr<UIImage> createThumbImageFromSource(const std::shared_ptr<UIImage>& image,
                                                       const std::string& sourceUrl);
    // Shows the picture that arrived, each view in its own way; nil shows nothing.
    virtual void displayImage(const std::shared_ptr<UIImage>& image) = 0;

    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage, CGSize resetSize);
    // Drops the pending lookup and download and forgets the URL, so that it can be asked for again.
    void cancelLoadImage();
    void removeFromSuperview() override;
    // A layout that has given the view its size shows the picture that waited for one.
    void layoutSubviews() override;

    LoadState loadState() const { return loadState_; }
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

protected:
    // Every view of a class downloads on that class's one queue.
    explicit KZURLImageLoading(std::shared_ptr<NSOperationQueue> downloadQueue);
    // A class's download queue: three at a time.
    static std::shared_ptr<NSOperationQueue> newDownloadQueue();

    // The size thumbnails are made and looked up at, read on the main thread: the display size, or
    // without one the view's own size.
    virtual CGSize thumbnailSize() const { return displaySize_ == CGSizeZero ? this->bounds().size : displaySize_; }
    // Shows a placeholder while the picture is on its way.
    virtual void displayPlaceholder(const std::shared_ptr<UIImage>& placeholderImage) = 0;
    // On the main thread, after a looked-up or downloaded picture went to displayImage.
    virtual void didLoadImage() {}
    // On the main thread, when the download brought no bytes.
    virtual void didFailToLoadImage() {}

private:
    // What a lookup or download needs, read on the main thread when it is asked for, so that the
    // download thread never reads the view's changing fields.
    struct Request {
        std::string url;
        CGSize size;   // of the thumbnail; none yet: the size the view has when the picture is shown
        UIViewContentMode endContentMode;
        bool showSourceImage;
        // The bytes of the full picture, come while the view had no size; without them it is looked
        // up, else downloaded.
        std::shared_ptr<const NSData> sourceData;
        // Made into a thumbnail where it is looked up or downloaded, rather than when it is shown.
        bool sizedAhead() const { return !showSourceImage && size.width > 0 && size.height > 0; }
    };
    Request currentRequest(std::string url) const;
    void load(const Request& request, const NSOperation* operation);
    std::weak_ptr<KZURLImageLoading> weakView();
    bool wantsImageFrom(const std::string& url) const { return imageUrl_ && *imageUrl_ == url; }
    // On the main thread: the request's operation sent to the thumbnail queue, or to the download queue.
    void queueThumbnail(const Request& request);
    void queueDownload(const Request& request);
    // The operations' work, which touches no field of the view and never holds it. On the thumbnail
    // queue: the picture of the bytes at hand, else the cache's, made into the thumbnail; one that has
    // gone from the cache meanwhile is downloaded after all.
    static void makeThumbnail(const std::weak_ptr<KZURLImageLoading>& view, const Request& request,
                              const NSOperation& operation);
    static void download(const std::weak_ptr<KZURLImageLoading>& view, const NSURL& url, const Request& request,
                         const NSOperation& operation);
    // Made into the thumbnail when the request has a size, then taken to the main queue; a picture for
    // a view that had no size goes there as its bytes alone.
    static void deliver(const std::weak_ptr<KZURLImageLoading>& view, const Request& request,
                        std::shared_ptr<UIImage> image, std::shared_ptr<const NSData> data, const NSOperation& operation);
    static void showOnMainQueue(std::weak_ptr<KZURLImageLoading> view, std::string url, std::shared_ptr<UIImage> image);
    static void sizeOnMainQueue(std::weak_ptr<KZURLImageLoading> view, std::string url, std::shared_ptr<const NSData> data);
    static void downloadOnMainQueue(std::weak_ptr<KZURLImageLoading> view, Request request);
    static void failOnMainQueue(std::weak_ptr<KZURLImageLoading> view, std::string url);
    // On the main thread, for the URL the view wants, the full picture's bytes (nothing: the cache has
    // it): sent to the thumbnail queue to be made into the thumbnail of the view's size, or, the view
    // still without a size, kept for the layout that gives it one.
    void makeAtItsSize(std::shared_ptr<const NSData> data);
    void show(const std::shared_ptr<UIImage>& image);
    void cancelOperations();

    const std::shared_ptr<NSOperationQueue> downloadQueue_;
    std::optional<std::string> imageUrl_;
    LoadState loadState_ = LoadState::idle;
    // A picture of imageUrl_ come while the view had no size. Held as its bytes when just downloaded,
    // since its file may not be written yet, else not at all: the cache has it. Never decoded: a view
    // may wait long, or for good, for its size.
    bool waitingForSize_ = false;
    std::shared_ptr<const NSData> bytesWaitingForSize_;
    CGSize displaySize_ = CGSizeZero;
    UIViewContentMode beforeContentMode_ = UIViewContentMode::ScaleAspectFill;
    UIViewContentMode endContentMode_ = UIViewContentMode::ScaleAspectFit;
    bool animationEnabled_ = true;
    bool showSourceImage_ = false;
    std::shared_ptr<NSOperation> loadOperation_;
    // The download, or the thumbnail in the making, that the view waits for.
    std::shared_ptr<NSOperation> queuedOperation_;
};
