/*
 * Supplies the image view's side of URL loading: the shared download queue, how placeholder and
 * picture are put on screen, and the reports to the delegate. The shorter setImageWithURL forms
 * end in the one that takes a display size.
 */
#include "KZLibraries/KZImageView.h"

#include "KZLibraries/KZImageViewDelegate.h"
#include "KZLibraries/KZThumbnail.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/graphics/UIImage.h"

const std::shared_ptr<NSOperationQueue>& KZImageView::downloadQueue() {
    // Never destroyed: its downloads may still be running while the process exits.
    static const auto& queue = *new std::shared_ptr<NSOperationQueue>(newDownloadQueue());
    return queue;
}

KZImageView::KZImageView() : KZURLImageLoading(downloadQueue()) {}

void KZImageView::setImageWithURL(const std::optional<NSURL>& url) { setImageWithURL(url, nullptr); }

void KZImageView::setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage) {
    setImageWithURL(url, std::move(placeholderImage), frame().size);
}

void KZImageView::displayPlaceholder(const std::shared_ptr<UIImage>& placeholderImage) {
    // A view used again for another URL may still have the end mode of its last picture.
    setContentMode(beforeContentMode());
    setImage(placeholderImage);
}

void KZImageView::displayImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return;
    setContentMode(endContentMode());
    if (animationEnabled()) KZThumbnail::addFade(*this);
    setImage(image);
}

void KZImageView::didLoadImage() {
    // The locked pointer keeps the delegate alive for the length of the call.
    if (auto delegate = this->delegate()) delegate->imageViewDidLoadSuccessful(*this);
}

void KZImageView::didFailToLoadImage() {
    if (auto delegate = this->delegate()) delegate->imageViewDidLoadFailure(*this);
}
