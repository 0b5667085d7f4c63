#include "KZLibraries/KZImageView.h"

#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageViewDelegate.h"
#include "KZLibraries/KZInvocationOperation.h"
#include "KZLibraries/KZThumbnail.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIImage.h"

namespace {

std::shared_ptr<NSOperationQueue>& sharedQueue() {
    // Never destroyed: its downloads may still be running while the process exits.
    static auto& queue = *new std::shared_ptr<NSOperationQueue>;
    return queue;
}

}  // namespace

const std::shared_ptr<NSOperationQueue>& KZImageView::downloadQueue() {
    auto& queue = sharedQueue();
    if (!queue) {
        queue = std::make_shared<NSOperationQueue>();
        queue->setMaxConcurrentOperationCount(3);
    }
    return queue;
}

KZImageView::KZImageView(CGRect frame) : UIImageView(frame) { downloadQueue(); }

KZImageView::~KZImageView() {
    // Queued work holds the view, so nothing of ours is pending by now but a finished operation.
    if (loadOperation_) loadOperation_->cancel();
    if (downloadOperation_) downloadOperation_->cancel();
}

KZImageView::Request KZImageView::currentRequest(std::string url) const {
    return Request{std::move(url), displaySize_, endContentMode_, showSourceImage_};
}

void KZImageView::setImageWithURL(const std::optional<NSURL>& url) { setImageWithURL(url, nullptr); }

void KZImageView::setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage) {
    setImageWithURL(url, std::move(placeholderImage), frame().size);
}

void KZImageView::setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage,
                                  CGSize resetSize) {
    // The same URL again, loading, loaded or failed: nothing new starts.
    if (url && imageUrl_ && url->absoluteString() == *imageUrl_) return;
    displaySize_ = resetSize;
    imageUrl_ = url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
    setClipsToBounds(true);
    if (placeholderImage) {
        setContentMode(beforeContentMode_);
        setImage(std::move(placeholderImage));
    }
    if (loadOperation_) loadOperation_->cancel();
    loadOperation_.reset();
    if (downloadOperation_) downloadOperation_->cancel();
    downloadOperation_.reset();

    auto operation = std::make_shared<KZInvocationOperation>([weakSelf = weak_from_this()](const NSOperation& op) {
        auto self = std::static_pointer_cast<KZImageView>(weakSelf.lock());
        if (!self || !self->imageUrl_ || self->imageUrl_->empty()) return;
        self->load(self->currentRequest(*self->imageUrl_), &op);
    });
    loadOperation_ = operation;
    // Run here and now: the lookups are the main thread's.
    operation->start();
}

void KZImageView::loadImage() {
    if (!imageUrl_ || imageUrl_->empty()) return;
    load(currentRequest(*imageUrl_), loadOperation_.get());
}

void KZImageView::load(const Request& request, const NSOperation* operation) {
    auto cancelled = [operation] { return operation && operation->isCancelled(); };
    auto& cache = *KZImageCache::sharedImageCache();
    if (!request.showSourceImage) {
        auto thumbnail = cache.imageFromDiskCacheForKey(
            KZThumbnail::key(request.url, request.displaySize, request.endContentMode));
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
        auto self = sharedAs<KZImageView>();
        auto download = std::make_shared<KZInvocationOperation>(
            [self, url = *url, request](const NSOperation& op) { self->download(url, request, op); });
        downloadOperation_ = download;
        downloadQueue()->addOperation(download);
        return;
    }
    if (!request.showSourceImage) {
        source = KZThumbnail::make(source, request.displaySize, request.endContentMode);
        KZImageCache::sharedImageCache()->storeImage(
            source, KZThumbnail::key(request.url, request.displaySize, request.endContentMode));
    }
    if (cancelled()) return;
    showOnMainQueue(std::move(source));
}

void KZImageView::downloadImage(const NSURL& url) {
    // Called directly rather than from a queued operation: nothing can cancel it.
    KZInvocationOperation unqueued(nullptr);
    download(url, currentRequest(url.absoluteString()), unqueued);
}

void KZImageView::download(const NSURL& url, const Request& request, const NSOperation& operation) {
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    auto data = NSURLConnection::sendSynchronousRequest(NSURLRequest(url, NSURLRequestReloadIgnoringLocalCacheData),
                                                        &response, &error);
    if (operation.isCancelled()) return;
    auto self = sharedAs<KZImageView>();
    if (!data || data->empty()) {
        DispatchQueue::main()->async([self] {
            if (auto delegate = self->delegate()) delegate->imageViewDidLoadFailure(*self);
        });
        return;
    }
    auto& cache = *KZImageCache::sharedImageCache();
    cache.storeImageData(*data, request.url, true);
    if (operation.isCancelled()) return;
    auto image = UIImage::imageWithData(*data);
    if (operation.isCancelled()) return;
    if (!request.showSourceImage) {
        image = KZThumbnail::make(image, request.displaySize, request.endContentMode);
        cache.storeImage(image, KZThumbnail::key(request.url, request.displaySize, request.endContentMode));
        if (operation.isCancelled()) return;
    }
    showOnMainQueue(std::move(image));
}

std::shared_ptr<UIImage> KZImageView::createThumbImageFromSource(const std::shared_ptr<UIImage>& image,
                                                                 const std::string& sourceUrl) {
    auto thumbnail = KZThumbnail::make(image, displaySize_, endContentMode_);
    KZImageCache::sharedImageCache()->storeImage(thumbnail, KZThumbnail::key(sourceUrl, displaySize_, endContentMode_));
    return thumbnail;
}

void KZImageView::showOnMainQueue(std::shared_ptr<UIImage> image) {
    DispatchQueue::main()->async([self = sharedAs<KZImageView>(), image = std::move(image)] {
        self->displayImage(image);
        if (auto delegate = self->delegate()) delegate->imageViewDidLoadSuccessful(*self);
    });
}

void KZImageView::displayImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return;
    setContentMode(endContentMode_);
    if (animationEnabled_) KZThumbnail::addFade(*this);
    setImage(image);
}

void KZImageView::cancelLoadImage() {
    if (loadOperation_) loadOperation_->cancel();
    loadOperation_.reset();
    if (downloadOperation_) downloadOperation_->cancel();
    downloadOperation_.reset();
    imageUrl_.reset();
}

void KZImageView::removeFromSuperview() {
    cancelLoadImage();
    UIImageView::removeFromSuperview();
}
