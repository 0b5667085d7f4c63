#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

class UIImage;

// Thumbnails of the URL image view and button, shared by both.
namespace KZThumbnail {

// "<url>_{<width>, <height>}_<content mode>": one entry per URL, display size and content mode.
std::string key(const std::string& url, CGSize displaySize, UIViewContentMode endContentMode);
// The image scaled to the size: to fit for aspect fit, to fill for every other mode.
std::shared_ptr<UIImage> make(const std::shared_ptr<UIImage>& image, CGSize displaySize, UIViewContentMode endContentMode);
// Fade of 0.2 s, ease in and out, on the layer that is about to show a new picture.
void addFade(UIView& view);

}  // namespace KZThumbnail
