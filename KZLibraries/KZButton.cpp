#include "KZLibraries/KZButton.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZInvocationOperation.h"
#include "KZLibraries/KZThumbnail.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace {

std::shared_ptr<NSOperationQueue>& sharedQueue() {
    // Never destroyed: its downloads may still be running while the process exits.
    static auto& queue = *new std::shared_ptr<NSOperationQueue>;
    return queue;
}

}  // namespace

const std::shared_ptr<NSOperationQueue>& KZButton::downloadQueue() {
    auto& queue = sharedQueue();
    if (!queue) {
        queue = std::make_shared<NSOperationQueue>();
        queue->setMaxConcurrentOperationCount(3);
    }
    return queue;
}

KZButton::KZButton(CGRect frame) : UIButton(frame) { downloadQueue(); }

KZButton::~KZButton() {
    if (loadOperation_) loadOperation_->cancel();
    if (downloadOperation_) downloadOperation_->cancel();
}

CGSize KZButton::targetSize() const { return displaySize_ == CGSizeZero ? frame().size : displaySize_; }

KZButton::Request KZButton::currentRequest(std::string url) const {
    return Request{std::move(url), targetSize(), endContentMode_, showSourceImage_};
}

void KZButton::setImageWithURL(const std::optional<NSURL>& url) { setImageWithURL(url, nullptr); }

void KZButton::setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage) {
    setImageWithURL(url, std::move(placeholderImage), CGSizeZero);
}

void KZButton::setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage,
                               CGSize resetSize) {
    if (url && imageUrl_ && url->absoluteString() == *imageUrl_) return;
    displaySize_ = resetSize;
    imageUrl_ = url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
    setClipsToBounds(true);
    if (placeholderImage) {
        // Kept for the reload that a change of size asks for.
        placeholderImage_ = placeholderImage;
        CGSize target = targetSize();
        auto shown = placeholderImage;
        if (placeholderImage->size() != target) {
            if (beforeContentMode_ == UIViewContentMode::ScaleAspectFill)
                shown = KZLibraries::imageFillInSize(placeholderImage, target);
            else if (beforeContentMode_ != UIViewContentMode::Center)
                shown = KZLibraries::imageFitInSize(placeholderImage, target);
        }
        setImage(shown, UIControlStateNormal);
        imageView()->setContentMode(beforeContentMode_);
        imageView()->setFrame(bounds());
    }
    if (loadOperation_) loadOperation_->cancel();
    loadOperation_.reset();
    if (downloadOperation_) downloadOperation_->cancel();
    downloadOperation_.reset();

    auto operation = std::make_shared<KZInvocationOperation>([weakSelf = weak_from_this()](const NSOperation& op) {
        auto self = std::static_pointer_cast<KZButton>(weakSelf.lock());
        if (!self || !self->imageUrl_ || self->imageUrl_->empty()) return;
        self->load(self->currentRequest(*self->imageUrl_), &op);
    });
    loadOperation_ = operation;
    operation->start();
}

void KZButton::setFrame(CGRect frame) {
    CGSize before = this->frame().size;
    UIButton::setFrame(frame);
    if (before == frame.size || !imageUrl_ || imageUrl_->empty() || displaySize_ != CGSizeZero) return;
    // Following its own size: the thumbnail of the new size.
    auto url = NSURL::URLWithString(*imageUrl_);
    imageUrl_.reset();
    setImageWithURL(url, placeholderImage_);
}

void KZButton::loadImage() {
    if (!imageUrl_ || imageUrl_->empty()) return;
    load(currentRequest(*imageUrl_), loadOperation_.get());
}

void KZButton::load(const Request& request, const NSOperation* operation) {
    auto cancelled = [operation] { return operation && operation->isCancelled(); };
    auto& cache = *KZImageCache::sharedImageCache();
    if (!request.showSourceImage) {
        auto thumbnail = cache.imageFromDiskCacheForKey(KZThumbnail::key(request.url, request.size, request.endContentMode));
        if (cancelled()) return;
        if (thumbnail) {
            showOnMainQueue(std::move(thumbnail));
            return;
        }
    }
    auto source = cache.imageFromDiskCacheForKey(request.url);
    if (cancelled()) return;
    if (!source) {
        auto url = NSURL::URLWithString(request.url);
        if (!url) return;
        auto self = sharedAs<KZButton>();
        auto download = std::make_shared<KZInvocationOperation>(
            [self, url = *url, request](const NSOperation& op) { self->download(url, request, op); });
        downloadOperation_ = download;
        downloadQueue()->addOperation(download);
        return;
    }
    if (!request.showSourceImage) {
        source = KZThumbnail::make(source, request.size, request.endContentMode);
        cache.storeImage(source, KZThumbnail::key(request.url, request.size, request.endContentMode));
    }
    if (cancelled()) return;
    showOnMainQueue(std::move(source));
}

void KZButton::downloadImage(const NSURL& url) {
    // Called directly rather than from a queued operation: nothing can cancel it.
    KZInvocationOperation unqueued(nullptr);
    download(url, currentRequest(url.absoluteString()), unqueued);
}

void KZButton::download(const NSURL& url, const Request& request, const NSOperation& operation) {
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    auto data = NSURLConnection::sendSynchronousRequest(NSURLRequest(url, NSURLRequestReloadIgnoringLocalCacheData),
                                                        &response, &error);
    // A button's cancelled download leaves the cache alone; a failed one says nothing.
    if (operation.isCancelled() || !data || data->empty()) return;
    auto& cache = *KZImageCache::sharedImageCache();
    cache.storeImageData(*data, request.url, true);
    auto image = UIImage::imageWithData(*data);
    if (operation.isCancelled()) return;
    if (!request.showSourceImage) {
        image = KZThumbnail::make(image, request.size, request.endContentMode);
        cache.storeImage(image, KZThumbnail::key(request.url, request.size, request.endContentMode));
        if (operation.isCancelled()) return;
    }
    showOnMainQueue(std::move(image));
}

std::shared_ptr<UIImage> KZButton::createThumbImageFromSource(const std::shared_ptr<UIImage>& image,
                                                              const std::string& sourceUrl) {
    CGSize size = targetSize();
    auto thumbnail = KZThumbnail::make(image, size, endContentMode_);
    KZImageCache::sharedImageCache()->storeImage(thumbnail, KZThumbnail::key(sourceUrl, size, endContentMode_));
    return thumbnail;
}

void KZButton::showOnMainQueue(std::shared_ptr<UIImage> image) {
    DispatchQueue::main()->async([self = sharedAs<KZButton>(), image = std::move(image)] { self->displayImage(image); });
}

void KZButton::displayImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return;
    if (animationEnabled_) KZThumbnail::addFade(*this);
    setImage(image, UIControlStateNormal);
    imageView()->setContentMode(endContentMode_);
    imageView()->setFrame(bounds());
}

void KZButton::cancelLoadImage() {
    if (loadOperation_) loadOperation_->cancel();
    loadOperation_.reset();
    if (downloadOperation_) downloadOperation_->cancel();
    downloadOperation_.reset();
    imageUrl_.reset();
}

void KZButton::removeFromSuperview() {
    cancelLoadImage();
    UIButton::removeFromSuperview();
}
