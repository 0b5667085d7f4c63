#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/WebPageLimits.h"

class CGContext;
class WebDocument;

// A shown page laid out and drawn (litehtml, through WebPageContainer), in the page's coordinates:
// points from its top left, one CSS pixel a point, as wide as the view.
//
// The page is styled once it is shown and laid out for a width: again only for another width, never
// for drawing. Its pictures and linked style sheets load meanwhile (WebPageResources); when some have
// arrived, on a later turn of the main run loop, the page is styled again for a style sheet, laid out
// again for a picture whose size it was waiting for, and the owner is told that it has changed, once
// for all that arrived in that turn. Drawing paints only what lies in the given rectangle.
class WebPageLayout {
public:
    using Changed = std::function<void()>;

    WebPageLayout(const WebDocument& document, std::string userAgent, Changed changed, WebPageLimits limits = {});
    ~WebPageLayout();
    WebPageLayout(const WebPageLayout&) = delete;
    WebPageLayout& operator=(const WebPageLayout&) = delete;

    // Lays the page out at the viewport's width, unless it already is (the height only sizes what a
    // page may fill, such as percentages of the viewport). A width of zero or less lays nothing out.
    void layOut(CGSize viewport);
    // The width laid out at and the page's height there (at most WebDocument::maximumLength).
    CGSize size() const;
    // Whether a limit (WebPageLimits) left some of the page out of the last layout: elements, text,
    // the boxes litehtml makes for tables of a style's making or table rows past their limits, or
    // boxes past the layout's budget that held something a person would see.
    bool cut() const;

    void draw(CGContext& context, CGRect rect);
    // While the page is not shown: its pictures are kept as the bytes they came as, and decoded again
    // when drawing or a layout asks for them.
    void letDecodedPicturesGo();

    // The href, as the page has it, of the link at the point; nothing off a link.
    std::optional<std::string> linkAtPoint(CGPoint point) const;

    // Pictures and style sheets this page has started to load, and those of them still on their way.
    size_t resourceLoadsStarted() const;
    size_t resourceLoadsPending() const;
    size_t picturesDecoded() const;

    // How many times pages have been laid out in this process, on any thread: what tests read to see
    // that drawing and scrolling lay nothing out.
    static uint64_t layoutsMade();

private:
    struct Page;
    std::shared_ptr<Page> page_;
};
