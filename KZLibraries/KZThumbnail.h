#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

class NSOperationQueue;
class UIImage;

// Thumbnails of the URL image view and button, shared by both.
namespace KZThumbnail {

// "<url>_{<width>, <height>}_<content mode>": one entry per URL, display size and content mode.
std::string key(const std::string& url, CGSize displaySize, UIViewContentMode endContentMode);
// The image scaled to the size: to fit for aspect fit, to fill for every other mode.
std::shared_ptr<UIImage> make(const std::shared_ptr<UIImage>& image, CGSize displaySize, UIViewContentMode endContentMode);
// Where a picture whose bytes are at hand, just downloaded or in the cache, is read and made into its
// thumbnail: apart from the download queues, so that it never waits for a download of another picture.
// Two at a time, each holding one decoded picture while it runs; what waits holds bytes, never a
// decoded picture.
const std::shared_ptr<NSOperationQueue>& queue();
// Fade of 0.2 s, ease in and out, on the layer that is about to show a new picture.
void addFade(UIView& view);

}  // namespace KZThumbnail
