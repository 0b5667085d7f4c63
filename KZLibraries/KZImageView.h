#pragma once

#include <memory>
#include <optional>

#include "KZLibraries/KZURLImageLoading.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIImageView.h"

class KZImageViewDelegate;
class NSOperationQueue;

// An image view that shows the picture behind a URL: the placeholder at once, then a thumbnail of the
// display size from the shared image cache, else one made from the cached full picture, else the full
// picture downloaded on the queue that all image views share (three at a time), faded in.
// Thumbnails are cached per URL, display size and content mode, so a list decodes and scales a
// picture once. Thumbnail lookups run on the main thread; a downloaded picture is scaled where it was
// downloaded, one at hand on the thumbnail queue (KZThumbnail.h); every display goes through the main
// queue.
class KZImageView : public KZURLImageLoading<UIImageView> {
public:
    KZImageView();

    void displayImage(const std::shared_ptr<UIImage>& image) override;

    using KZURLImageLoading::setImageWithURL;
    void setImageWithURL(const std::optional<NSURL>& url);
    // No display size: the view's size as it is now, or for a view that has none yet the size it has
    // when the picture is shown.
    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage);

    std::shared_ptr<KZImageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KZImageViewDelegate>& delegate) { delegate_ = delegate; }

    // The queue of every image view's downloads, width 3.
    static const std::shared_ptr<NSOperationQueue>& downloadQueue();

protected:
    void displayPlaceholder(const std::shared_ptr<UIImage>& placeholderImage) override;
    void didLoadImage() override;
    void didFailToLoadImage() override;

private:
    std::weak_ptr<KZImageViewDelegate> delegate_;
};
