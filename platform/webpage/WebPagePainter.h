#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/webpage/WebDrawingList.h"

class CGContext;
class UIFont;
class UIImage;

// Draws a page's drawing list (the app's side of a page laid out in the page process): text in the
// app's faces, backgrounds, borders, list markers and pictures, each as the layout engine asked, cut
// to what lies in the rectangle drawn. The list is in the page's coordinates, and so is the context.
//
// Nothing is ever left out for time. A painting may be done in slices instead of in one go: each
// slice goes on from the operation where the last one stopped, with the clips in force there laid
// down again, so that the finished painting is the same, pixel for pixel, as one done in one go.
// What one operation costs is bounded by what it draws: the page process splits text into short
// runs, only those that reach the rectangle are laid out, and a picture is drawn from a bitmap no
// larger than the picture nor, past twice its drawn size, than that size (the Pictures given make it).
class WebPagePainter {
public:
    // The bitmap to draw the picture at an absolute address with, where the page draws it
    // `drawnPixels` large within `box` (page coordinates); nothing until there is one.
    using Pictures = std::function<std::shared_ptr<UIImage>(const std::string& url, CGSize drawnPixels, CGRect box)>;

    // Where a painting in slices stands: the operation it goes on from, and the clips in force there
    // (their operations, outermost first).
    struct Progress {
        size_t next = 0;
        std::vector<uint32_t> clips;
    };
    // How long a slice may go on: until `clock` (seconds) has moved `seconds` since the slice began.
    // A slice draws at least one operation, so a painting always gets on.
    struct Slice {
        std::function<double()> clock;
        double seconds = std::numeric_limits<double>::infinity();
    };

    // fonts: the faces of the list's fonts, by index, loaded beforehand; a face missing there is made
    // when it is first drawn with.
    WebPagePainter(std::shared_ptr<const WebDrawingList> list, Pictures pictures,
                   std::vector<std::shared_ptr<UIFont>> fonts = {});
    ~WebPagePainter();
    WebPagePainter(const WebPagePainter&) = delete;
    WebPagePainter& operator=(const WebPagePainter&) = delete;

    // Paints what lies in the rectangle, in one go.
    void paint(CGContext& context, CGRect visible);
    // Paints one slice of it, from where `progress` stands; true once the painting is done. The
    // context and the rectangle are the same for every slice of one painting.
    bool paint(CGContext& context, CGRect visible, Progress& progress, const Slice& slice);

    const std::shared_ptr<const WebDrawingList>& list() const { return list_; }

    // The face for one of the list's fonts as the painter draws it: text is never drawn larger than
    // the page process makes it (WebPageLimits::fontSize), whatever the list says.
    static std::shared_ptr<UIFont> faceFor(const WebDrawingList::Font& font);
    static constexpr int kMostPoints = 480;

private:
    struct Painting;

    const std::shared_ptr<UIFont>& font(uint32_t index);
    void draw(Painting& p, size_t index);
    void applyClip(Painting& p, const WebDrawingList::Operation& op);

    std::shared_ptr<const WebDrawingList> list_;
    Pictures pictures_;
    std::vector<std::shared_ptr<UIFont>> fonts_;   // by the list's index
};
