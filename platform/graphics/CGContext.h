#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGBlendMode.h"
#include "platform/graphics/CGGeometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

class ResampledPictures;
class TextLayout;
class UIColor;
class UIImage;

// The phone's values.
enum class CGLineCap : int { Butt = 0, Round = 1, Square = 2 };
enum class CGLineJoin : int { Miter = 0, Round = 1, Bevel = 2 };
enum class CGPathDrawingMode : int { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

// A bitmap drawing context over a Cairo image surface: a size in points at a scale, drawn in the
// phone's view coordinates (origin top left, y downward, one unit a point). Fill and stroke colours,
// line settings, alpha, blend mode, the transform and the clip (rectangles, paths and mask images) are
// state that saveGState/restoreGState keep; the current path is not.
class CGContext {
public:
    // The bitmap is ceil(size × scale) pixels, transparent, or black when opaque.
    CGContext(CGSize size, bool opaque, CGFloat scale);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    size_t pixelWidth() const;
    size_t pixelHeight() const;

    void saveGState();
    void restoreGState();   // an unbalanced restore does nothing

    void setFillColor(const std::shared_ptr<UIColor>& color);
    void setStrokeColor(const std::shared_ptr<UIColor>& color);
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths);   // no lengths: solid
    void setAlpha(CGFloat alpha);
    void setBlendMode(CGBlendMode mode);

    void translateCTM(CGFloat tx, CGFloat ty);
    void scaleCTM(CGFloat sx, CGFloat sy);
    void rotateCTM(CGFloat angle);
    void concatCTM(const CGAffineTransform& transform);   // applied before the current transform
    CGAffineTransform getCTM() const;                      // user space to pixels

    void beginPath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void closePath();
    void addRect(CGRect rect);
    void addEllipseInRect(CGRect rect);
    void addRoundedRect(CGRect rect, CGFloat cornerRadius);
    // Angles in radians from the x axis toward the y axis; `clockwise` turns the other way, as on the
    // phone, where y grows upward.
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    // A line toward (x1, y1), then an arc of the radius tangent to both lines toward (x2, y2).
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    bool isPathEmpty() const;

    // Painting consumes the current path; so do the rectangle and ellipse forms, as on the phone.
    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(CGPathDrawingMode mode);
    void fillRect(CGRect rect);
    void strokeRect(CGRect rect);
    void clearRect(CGRect rect);   // to transparent, whatever the blend mode
    void fillEllipseInRect(CGRect rect);
    void strokeEllipseInRect(CGRect rect);

    void clipToRect(CGRect rect);
    void clip();     // to the current path (non-zero winding), which it consumes
    void eoClip();
    // Only where the image is opaque, by its alpha; the image lies as drawCGImage puts it.
    void clipToMask(CGRect rect, const UIImage& mask);
    // The smallest rectangle in user space that holds what painting may still reach: the clip's
    // rectangles and paths within the bitmap (a mask narrows nothing here). What a view draws outside
    // it is thrown away, so a view with much to draw need draw no more than this.
    CGRect clipBoundingBox() const;

    // As the phone's UIImage drawing: upright by the image's orientation, in nine parts when resizable.
    void drawImage(const UIImage& image, CGRect rect);
    void drawImage(const UIImage& image, CGRect rect, CGBlendMode blendMode, CGFloat alpha);
    // As the phone's CGContextDrawImage: the stored bitmap, orientation ignored, its first row at the
    // rectangle's maximum y, so that it shows upright only in a context flipped to y upward.
    void drawCGImage(CGRect rect, const UIImage& image);
    void drawTextLayout(const TextLayout& layout, CGPoint origin);   // the layout's top left at origin

    // The bitmap now, at the context's scale.
    std::shared_ptr<UIImage> makeImage() const;
    // The bitmap itself as the image, without a copy, for a context whose drawing is done: the context
    // gives its pixels up and is left empty (no size, no pixels), so later drawing reaches nothing.
    std::shared_ptr<UIImage> takeImage();
    // Premultiplied BGRA rows of pixelWidth() × 4 bytes, as camera frames are laid out.
    NSData bgraPixels() const;
    // One byte a pixel: the luma (0.299 R + 0.587 G + 0.114 B) of the premultiplied colour, so
    // transparent reads as black.
    NSData greyPixels() const;
    bool writePNG(const std::string& path) const;

    // Where pictures drawn between pixels may be kept resampled from one frame to the next: set on a
    // screen's frames (main thread only); none, and every picture is drawn from its bitmap.
    const std::shared_ptr<ResampledPictures>& resampledPictures() const { return resampled_; }
    void setResampledPictures(std::shared_ptr<ResampledPictures> pictures) { resampled_ = std::move(pictures); }

private:
    struct State;
    State& state();
    // Draws into the surface (taking over the caller's reference) from a fresh state.
    void start(cairo_surface_t* surface);
    template <typename Draw> void composite(CGBlendMode mode, CGFloat alpha, Draw&& draw);
    void setSource(const std::shared_ptr<UIColor>& color);
    void fill(bool evenOdd);
    void paintImage(const UIImage& image, CGRect rect, CGBlendMode mode, CGFloat alpha);
    // In place of `direct`, the picture as the frames before left it resampled, when they did; the
    // caller destroys it.
    cairo_pattern_t* keptPattern(cairo_pattern_t* direct, CGRect rect);

    CGSize size_;
    CGFloat scale_ = 1;
    bool opaque_ = false;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<State> states_;
    std::shared_ptr<ResampledPictures> resampled_;
};
