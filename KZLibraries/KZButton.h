#pragma once

#include <memory>
#include <optional>

#include "KZLibraries/KZURLImageLoading.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIButton.h"

class NSOperationQueue;

// A button whose normal-state image is the picture behind a URL, loaded as KZImageView loads it, on a
// download queue of its own that all URL buttons share (three at a time). Without a display size it
// follows its own size, and it loads a new thumbnail when that size changes.
class KZButton : public KZURLImageLoading<UIButton> {
public:
    KZButton();

    void displayImage(const std::shared_ptr<UIImage>& image) override;

    using KZURLImageLoading::setImageWithURL;
    void setImageWithURL(const std::optional<NSURL>& url);
    // No display size: the button's own size, whatever it is when the picture is looked up.
    void setImageWithURL(const std::optional<NSURL>& url, std::shared_ptr<UIImage> placeholderImage);
    void setFrame(CGRect frame) override;

    // The queue of every URL button's downloads, width 3.
    static const std::shared_ptr<NSOperationQueue>& downloadQueue();

protected:
    // The display size, or the button's size when there is none.
    CGSize thumbnailSize() const override;
    void displayPlaceholder(const std::shared_ptr<UIImage>& placeholderImage) override;

private:
    // Kept for the reload that a change of size asks for.
    std::shared_ptr<UIImage> placeholderImage_;
};
