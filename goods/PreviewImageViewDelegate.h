#pragma once

#include <optional>

class PreviewImageView_iPhone;

// What the image preview asks of and tells its host.
class PreviewImageViewDelegate {
public:
    virtual ~PreviewImageViewDelegate() = default;

    // Whether the host is busy; while it is (or does not answer), pulls past the last picture are
    // ignored and the dots do not follow.
    virtual std::optional<bool> previewImageViewIsLoading(PreviewImageView_iPhone&) { return std::nullopt; }
    // The pull past the last picture was let go far enough: show the picture details.
    virtual void previewImageViewDidScroll(PreviewImageView_iPhone&) {}
    // The preview is closing.
    virtual void previewImageViewDidDismiss(PreviewImageView_iPhone&) {}
};
