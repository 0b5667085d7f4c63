/*
 * Shows pictures loaded from a URL as the button's normal-state image, on top of KZURLImageLoading
 * and one download queue shared by all buttons. Placeholder and picture each get their own content
 * mode, and a button without a fixed display size requests its picture again when its size
 * changes.
 */
#include "KZLibraries/KZButton.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZThumbnail.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"

const std::shared_ptr<NSOperationQueue>& KZButton::downloadQueue() {
    // Never destroyed: its downloads may still be running while the process exits.
    static const auto& queue = *new std::shared_ptr<NSOperationQueue>(newDownloadQueue());
    return queue;
}

KZButton::KZButton() : KZURLImageLoading(downloadQueue()) {}

// A zero display size means the button follows its own frame.
CGSize KZButton::thumbnailSize() const { return displaySize() == CGSizeZero ? frame().size : displaySize(); }

void KZButton::setImageWithURL(const std::optional<NSURL>& url) { setImageWithURL(url, nullptr); }

void KZButton::setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage) {
    setImageWithURL(url, std::move(placeholderImage), CGSizeZero);
}

void KZButton::displayPlaceholder(const std::shared_ptr<UIImage>& placeholderImage) {
    // Keeps the unscaled image, so that setFrame can pass it on and have it scaled afresh for the
    // new size. The image must not be null, as its size is read below.
    placeholderImage_ = placeholderImage;
    CGSize target = thumbnailSize();
    auto shown = placeholderImage;
    if (placeholderImage->size() != target) {
        // Aspect fill covers the target, Center keeps the image's own size, and other modes fit it
        // inside.
        if (beforeContentMode() == UIViewContentMode::ScaleAspectFill)
            shown = KZLibraries::imageFillInSize(placeholderImage, target);
        else if (beforeContentMode() != UIViewContentMode::Center)
            shown = KZLibraries::imageFitInSize(placeholderImage, target);
    }
    setImage(shown, UIControlStateNormal);
    imageView()->setContentMode(beforeContentMode());
    imageView()->setFrame(bounds());
}

void KZButton::setFrame(CGRect frame) {
    // Read before the base class applies the new frame; a mere move then ends at the check below.
    CGSize before = this->frame().size;
    KZURLImageLoading::setFrame(frame);
    if (before == frame.size || !imageUrl() || imageUrl()->empty() || displaySize() != CGSizeZero) return;
    // Following its own size: the thumbnail of the new size.
    auto url = NSURL::URLWithString(*imageUrl());
    // The address is cleared only after url has been built from it.
    setImageUrl(std::nullopt);
    setImageWithURL(url, placeholderImage_);
}

void KZButton::displayImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return;
    if (animationEnabled()) KZThumbnail::addFade(*this);
    setImage(image, UIControlStateNormal);
    imageView()->setContentMode(endContentMode());
    imageView()->setFrame(bounds());
}
