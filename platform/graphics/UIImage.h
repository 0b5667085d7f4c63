#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGBlendMode.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIEdgeInsets.h"

typedef struct _cairo_surface cairo_surface_t;

// The phone's orientation values: how the stored bitmap is turned to be shown upright.
enum class UIImageOrientation : int {
    Up = 0,
    Down = 1,            // turned by 180°
    Left = 2,            // shown turned 90° counter-clockwise
    Right = 3,           // shown turned 90° clockwise
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

enum class UIImageResizingMode : int { Tile = 0, Stretch = 1 };

// An immutable picture: a bitmap (premultiplied BGRA), the scale that turns its pixels into points, and
// an orientation. Resizable variants share the bitmap and draw in nine parts: the corners as they are,
// the edges and the middle tiled or stretched across the rest.
class UIImage {
public:
    // resources/images/NAME@2x.png, then NAME.png; nullptr when neither exists. Images are kept once
    // loaded, as on the phone.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // A file name whose stem ends in "@2x" or "@3x" gives that scale.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // PNG or JPEG bytes; nullptr for anything else or a broken picture.
    static std::shared_ptr<UIImage> imageWithData(const NSData& data, CGFloat scale = 1);
    // Whether the bytes open as a picture imageWithData takes, from their header alone: what the phone
    // learns of a picture before anything draws it. Damage past the header shows only when decoding.
    static bool isImageData(const NSData& data);
    // Premultiplied BGRA rows, as camera frames arrive; the pixels are copied.
    static std::shared_ptr<UIImage> imageWithBGRAPixels(const uint8_t* pixels, size_t width, size_t height,
                                                        size_t bytesPerRow, CGFloat scale = 1,
                                                        UIImageOrientation orientation = UIImageOrientation::Up);
    // The same bitmap with another scale and orientation.
    static std::shared_ptr<UIImage> imageWithImage(const UIImage& image, CGFloat scale, UIImageOrientation orientation);

    // The folder that holds images/ for imageNamed. By default the source tree's resources; the
    // application sets its bundle's folder at launch.
    static void setResourcesDirectory(const std::string& directory);
    static std::string resourcesDirectory();
    // Between tests: the source tree's resources again, and no image kept.
    static void resetForTesting();

    // In points, with width and height exchanged for the Left and Right orientations.
    CGSize size() const;
    // Carries the stored bitmap, in points, onto the picture as shown.
    CGAffineTransform orientationTransform() const;
    CGFloat scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    size_t pixelWidth() const;    // of the stored bitmap, before orientation
    size_t pixelHeight() const;
    // The stored bitmap, before orientation: premultiplied BGRA, rows of pixelWidth() × 4 bytes.
    NSData bgraPixels() const;

    std::shared_ptr<UIImage> resizableImageWithCapInsets(const UIEdgeInsets& capInsets,
                                                         UIImageResizingMode mode = UIImageResizingMode::Tile) const;
    // Caps of leftCapWidth and topCapHeight with a one-point middle; a cap of 0 stretches that direction whole.
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(NSInteger leftCapWidth, NSInteger topCapHeight) const;
    const UIEdgeInsets& capInsets() const { return capInsets_; }
    UIImageResizingMode resizingMode() const { return resizingMode_; }
    NSInteger leftCapWidth() const { return leftCapWidth_; }
    NSInteger topCapHeight() const { return topCapHeight_; }
    bool isResizable() const { return !(capInsets_ == UIEdgeInsetsZero) || resizingMode_ == UIImageResizingMode::Stretch; }

    // Drawing into the current context of UIGraphics; nothing without one.
    void drawInRect(CGRect rect) const;
    void drawInRect(CGRect rect, CGBlendMode blendMode, CGFloat alpha) const;
    void drawAtPoint(CGPoint point) const;

    cairo_surface_t* cairoSurface() const { return bitmap_.get(); }

    // Takes over the caller's reference to an ARGB32 image surface, which nobody draws into afterwards.
    UIImage(cairo_surface_t* bitmap, CGFloat scale, UIImageOrientation orientation);

private:
    std::shared_ptr<cairo_surface_t> bitmap_;
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientation::Up;
    UIEdgeInsets capInsets_;
    UIImageResizingMode resizingMode_ = UIImageResizingMode::Tile;
    NSInteger leftCapWidth_ = 0;
    NSInteger topCapHeight_ = 0;
};

// The picture as it is shown (orientation applied, at its pixel size); empty for nullptr.
NSData UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);
// As above, quality from 0 (smallest) to 1 (best); transparent parts come out black.
NSData UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, CGFloat compressionQuality);
