#include "KZLibraries/KZURLImageLoading.h"

#include <utility>

#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZInvocationOperation.h"
#include "KZLibraries/KZThumbnail.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

template <class View>
KZURLImageLoading<View>::KZURLImageLoading(std::shared_ptr<NSOperationQueue> downloadQueue)
    : downloadQueue_(std::move(downloadQueue)) {}

template <class View>
KZURLImageLoading<View>::~KZURLImageLoading() {
    // A download still running ends without a word.
    cancelOperations();
}

template <class View>
std::shared_ptr<NSOperationQueue> KZURLImageLoading<View>::newDownloadQueue() {
    auto queue = std::make_shared<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(3);
    return queue;
}

template <class View>
typename KZURLImageLoading<View>::Request KZURLImageLoading<View>::currentRequest(std::string url) const {
    return Request{std::move(url), thumbnailSize(), endContentMode_, showSourceImage_, nullptr};
}

template <class View>
std::weak_ptr<KZURLImageLoading<View>> KZURLImageLoading<View>::weakView() {
    return this->template sharedAs<KZURLImageLoading>();
}

template <class View>
void KZURLImageLoading<View>::cancelOperations() {
    waitingForSize_ = false;
    bytesWaitingForSize_.reset();
    if (loadOperation_) loadOperation_->cancel();
    loadOperation_.reset();
    if (queuedOperation_) queuedOperation_->cancel();
    queuedOperation_.reset();
}

template <class View>
void KZURLImageLoading<View>::setImageWithURL(const std::optional<NSURL>& url,
                                              std::shared_ptr<UIImage> placeholderImage, CGSize resetSize) {
    // The same URL again while it loads or once it shows: nothing new starts. After a failure, or a
    // picture that came to nothing, it is asked for again.
    if (url && imageUrl_ && url->absoluteString() == *imageUrl_ &&
        (loadState_ == LoadState::loading || loadState_ == LoadState::shown))
        return;
    displaySize_ = resetSize;
    imageUrl_ = url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
    loadState_ = imageUrl_ && !imageUrl_->empty() ? LoadState::loading : LoadState::idle;
    this->setClipsToBounds(true);
    if (placeholderImage) displayPlaceholder(placeholderImage);
    cancelOperations();

    auto operation = std::make_shared<KZInvocationOperation>([weakSelf = this->weak_from_this()](const NSOperation& op) {
        auto self = std::static_pointer_cast<KZURLImageLoading>(weakSelf.lock());
        if (!self || !self->imageUrl_ || self->imageUrl_->empty()) return;
        self->load(self->currentRequest(*self->imageUrl_), &op);
    });
    loadOperation_ = operation;
    // Run here and now: the lookups are the main thread's.
    operation->start();
}

template <class View>
void KZURLImageLoading<View>::loadImage() {
    if (!imageUrl_ || imageUrl_->empty()) return;
    load(currentRequest(*imageUrl_), loadOperation_.get());
}

template <class View>
void KZURLImageLoading<View>::load(const Request& request, const NSOperation* operation) {
    auto cancelled = [operation] { return operation && operation->isCancelled(); };
    auto& cache = *KZImageCache::sharedImageCache();
    if (request.sizedAhead()) {
        auto thumbnail = cache.imageFromDiskCacheForKey(KZThumbnail::key(request.url, request.size, request.endContentMode));
        if (cancelled()) return;
        if (thumbnail) {
            showOnMainQueue(weakView(), request.url, std::move(thumbnail));
            return;
        }
        // The full picture at hand or kept: no download slot to wait for.
        if (request.sourceData || cache.diskImageExistsForKey(request.url)) {
            if (!cancelled()) queueThumbnail(request);
            return;
        }
    } else if (request.showSourceImage) {
        // Shown as it came: there is nothing to make of it.
        auto source = cache.imageFromDiskCacheForKey(request.url);
        if (cancelled()) return;
        if (source) {
            showOnMainQueue(weakView(), request.url, std::move(source));
            return;
        }
    } else if (cache.diskImageExistsForKey(request.url)) {
        // No size to make it to: not decoded here, the next turn sees whether the view has one.
        if (!cancelled()) sizeOnMainQueue(weakView(), request.url, nullptr);
        return;
    }
    if (!cancelled()) queueDownload(request);
}

// Both hold the view weakly: a queue lets go of the operation, and of what it holds, on its own thread.
template <class View>
void KZURLImageLoading<View>::queueThumbnail(const Request& request) {
    auto make = std::make_shared<KZInvocationOperation>([view = weakView(), request](const NSOperation& op) {
        KZURLImageLoading::makeThumbnail(view, request, op);
    });
    queuedOperation_ = make;
    KZThumbnail::queue()->addOperation(make);
}

template <class View>
void KZURLImageLoading<View>::queueDownload(const Request& request) {
    auto url = NSURL::URLWithString(request.url);
    if (!url) {
        loadState_ = LoadState::unshown;
        return;
    }
    auto fetch = std::make_shared<KZInvocationOperation>([view = weakView(), url = *url, request](const NSOperation& op) {
        KZURLImageLoading::download(view, url, request, op);
    });
    queuedOperation_ = fetch;
    downloadQueue_->addOperation(fetch);
}

template <class View>
void KZURLImageLoading<View>::downloadImage(const NSURL& url) {
    // Called directly rather than from a queued operation: nothing can cancel it.
    KZInvocationOperation unqueued(nullptr);
    download(weakView(), url, currentRequest(url.absoluteString()), unqueued);
}

template <class View>
void KZURLImageLoading<View>::makeThumbnail(const std::weak_ptr<KZURLImageLoading>& view, const Request& request,
                                            const NSOperation& operation) {
    auto image = request.sourceData ? UIImage::imageWithData(*request.sourceData)
                                    : KZImageCache::sharedImageCache()->imageFromDiskCacheForKey(request.url);
    if (operation.isCancelled()) return;
    if (!image) {
        // Gone from the cache since the main thread saw it there, or its file is no picture.
        downloadOnMainQueue(view, request);
        return;
    }
    deliver(view, request, std::move(image), nullptr, operation);
}

template <class View>
void KZURLImageLoading<View>::download(const std::weak_ptr<KZURLImageLoading>& view, const NSURL& url,
                                       const Request& request, const NSOperation& operation) {
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    auto data = NSURLConnection::sendSynchronousRequest(NSURLRequest(url, NSURLRequestReloadIgnoringLocalCacheData),
                                                        &response, &error);
    // A cancelled download leaves the cache alone and says nothing.
    if (operation.isCancelled()) return;
    // Bytes that are no picture (an error page, a cut-off file) count as no bytes: neither shown as a
    // success nor kept in the cache, where every later lookup would find them again.
    auto image = data && !data->empty() ? UIImage::imageWithData(*data) : nullptr;
    if (operation.isCancelled()) return;
    if (!image) {
        failOnMainQueue(view, request.url);
        return;
    }
    auto bytes = std::make_shared<const NSData>(std::move(*data));
    // Shown as it came, the picture is kept decoded; made into a thumbnail, only the thumbnail is.
    KZImageCache::sharedImageCache()->storeImageData(*bytes, request.url, request.showSourceImage ? image : nullptr);
    if (operation.isCancelled()) return;
    deliver(view, request, std::move(image), std::move(bytes), operation);
}

template <class View>
void KZURLImageLoading<View>::deliver(const std::weak_ptr<KZURLImageLoading>& view, const Request& request,
                                      std::shared_ptr<UIImage> image, std::shared_ptr<const NSData> data,
                                      const NSOperation& operation) {
    if (request.sizedAhead()) {
        image = KZThumbnail::make(image, request.size, request.endContentMode);
        KZImageCache::sharedImageCache()->storeImage(image, KZThumbnail::key(request.url, request.size, request.endContentMode));
        if (operation.isCancelled()) return;
    } else if (!request.showSourceImage) {
        // Not held decoded while it waits for the main thread, and maybe for a layout: the thumbnail
        // queue decodes its bytes again.
        image.reset();
        sizeOnMainQueue(view, request.url, std::move(data));
        return;
    }
    showOnMainQueue(view, request.url, std::move(image));
}

template <class View>
std::shared_ptr<UIImage> KZURLImageLoading<View>::createThumbImageFromSource(const std::shared_ptr<UIImage>& image,
                                                                             const std::string& sourceUrl) {
    CGSize size = thumbnailSize();
    auto thumbnail = KZThumbnail::make(image, size, endContentMode_);
    KZImageCache::sharedImageCache()->storeImage(thumbnail, KZThumbnail::key(sourceUrl, size, endContentMode_));
    return thumbnail;
}

// The view is taken up on the main thread only, and shown the picture only while it still wants the
// URL the picture came from: a cancel can come too late to stop work already past its last look.
template <class View>
void KZURLImageLoading<View>::showOnMainQueue(std::weak_ptr<KZURLImageLoading> view, std::string url,
                                              std::shared_ptr<UIImage> image) {
    DispatchQueue::main()->async([view = std::move(view), url = std::move(url), image = std::move(image)] {
        const auto self = view.lock();
        if (!self || !self->wantsImageFrom(url)) return;
        self->show(image);
    });
}

template <class View>
void KZURLImageLoading<View>::sizeOnMainQueue(std::weak_ptr<KZURLImageLoading> view, std::string url,
                                              std::shared_ptr<const NSData> data) {
    DispatchQueue::main()->async([view = std::move(view), url = std::move(url), data = std::move(data)]() mutable {
        const auto self = view.lock();
        if (!self || !self->wantsImageFrom(url)) return;
        self->makeAtItsSize(std::move(data));
    });
}

template <class View>
void KZURLImageLoading<View>::downloadOnMainQueue(std::weak_ptr<KZURLImageLoading> view, Request request) {
    DispatchQueue::main()->async([view = std::move(view), request = std::move(request)]() mutable {
        const auto self = view.lock();
        if (!self || !self->wantsImageFrom(request.url)) return;
        request.sourceData.reset();
        self->queueDownload(request);
    });
}

template <class View>
void KZURLImageLoading<View>::makeAtItsSize(std::shared_ptr<const NSData> data) {
    Request request = currentRequest(*imageUrl_);
    if (request.size.width <= 0 || request.size.height <= 0) {
        waitingForSize_ = true;
        bytesWaitingForSize_ = std::move(data);
        return;
    }
    // A thumbnail another view of this size made is looked up first; else the picture goes to the
    // thumbnail queue.
    request.sourceData = std::move(data);
    load(request, loadOperation_.get());
}

template <class View>
void KZURLImageLoading<View>::show(const std::shared_ptr<UIImage>& image) {
    if (!image || image->size().width <= 0 || image->size().height <= 0) {
        loadState_ = LoadState::unshown;
        return;
    }
    displayImage(image);
    loadState_ = LoadState::shown;
    didLoadImage();
}

template <class View>
void KZURLImageLoading<View>::failOnMainQueue(std::weak_ptr<KZURLImageLoading> view, std::string url) {
    DispatchQueue::main()->async([view = std::move(view), url = std::move(url)] {
        const auto self = view.lock();
        if (!self || !self->wantsImageFrom(url)) return;
        self->loadState_ = LoadState::unshown;
        self->didFailToLoadImage();
    });
}

template <class View>
void KZURLImageLoading<View>::layoutSubviews() {
    View::layoutSubviews();
    if (!waitingForSize_ || !imageUrl_) return;
    const CGSize size = thumbnailSize();
    if (size.width <= 0 || size.height <= 0) return;
    waitingForSize_ = false;
    makeAtItsSize(std::exchange(bytesWaitingForSize_, nullptr));
}

template <class View>
void KZURLImageLoading<View>::cancelLoadImage() {
    cancelOperations();
    imageUrl_.reset();
    loadState_ = LoadState::idle;
}

template <class View>
void KZURLImageLoading<View>::removeFromSuperview() {
    cancelLoadImage();
    View::removeFromSuperview();
}

template class KZURLImageLoading<UIImageView>;
template class KZURLImageLoading<UIButton>;
