#pragma once

class KZImageView;

// Told how a URL image view's picture arrived; both optional.
class KZImageViewDelegate {
public:
    virtual ~KZImageViewDelegate() = default;
    // After the picture has been displayed.
    virtual void imageViewDidLoadSuccessful(KZImageView& /*view*/) {}
    // When the download brought no bytes; the placeholder stays.
    virtual void imageViewDidLoadFailure(KZImageView& /*view*/) {}
};
