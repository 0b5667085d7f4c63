#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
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
// Each operation is a checkpoint of the painting's time: past `decorations` seconds the rest of the
// painting goes without its decorations (borders, list markers, background pictures and rounded
// corners: backgrounds fill their boxes square, clips clip square, text is drawn); past `everything`
// nothing more is drawn. A page, however it is made up, holds the thread that draws it that long
// (and a face the app loads for the first time as long as loading it takes).
class WebPagePainter {
public:
    // The picture at an absolute address, once it has arrived; nothing before.
    using Pictures = std::function<std::shared_ptr<UIImage>(const std::string& url)>;

    struct Budget {
        // Seconds, read at each operation; none for no limit.
        std::function<double()> clock;
        double decorations = std::numeric_limits<double>::infinity();
        double everything = std::numeric_limits<double>::infinity();
    };
    // What a painting left out for its budget.
    struct Painted {
        size_t decorationsLeftOut = 0;
        size_t operationsLeftOut = 0;
    };

    WebPagePainter(std::shared_ptr<const WebDrawingList> list, Pictures pictures);
    ~WebPagePainter();
    WebPagePainter(const WebPagePainter&) = delete;
    WebPagePainter& operator=(const WebPagePainter&) = delete;

    Painted paint(CGContext& context, CGRect visible, const Budget& budget);
    Painted paint(CGContext& context, CGRect visible) { return paint(context, visible, Budget()); }

    const std::shared_ptr<const WebDrawingList>& list() const { return list_; }

private:
    struct Painting;

    const std::shared_ptr<UIFont>& font(uint32_t index);
    // The picture, or a smaller copy of it where it is drawn much smaller than it is.
    std::shared_ptr<UIImage> scaledPicture(const std::shared_ptr<UIImage>& image, const std::string& source, CGSize tile,
                                           CGFloat scale);

    std::shared_ptr<const WebDrawingList> list_;
    Pictures pictures_;
    std::vector<std::shared_ptr<UIFont>> fonts_;   // made on first use, by the list's index
    struct ScaledPicture {
        std::shared_ptr<UIImage> original;
        std::shared_ptr<UIImage> scaled;
    };
    std::unordered_map<std::string, ScaledPicture> scaledPictures_;   // by source and pixel size
};
