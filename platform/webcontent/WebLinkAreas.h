#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/webpage/WebDrawingList.h"
#include "platform/webpage/WebPageAnswer.h"

// Where a finger meets a page's links (internal to the page process's sources): what the drawing of
// a page paints (each box over its borders, padding and content, each run of words), in the order it
// paints it, each of a link or of none, and from that where each link shows. A finger follows the
// link painted topmost where it lands: a positioned box or a float painted over a link takes the tap
// from it, whether it is a link or not, as it hides it.
class WebLinkAreas {
public:
    static constexpr uint32_t kNoLink = std::numeric_limits<uint32_t>::max();

    // The page's links (WebPageAnswer::links), and the page painting is kept within.
    WebLinkAreas(const std::vector<WebPageAnswer::Link>& links, WebDrawingList::Rect page);

    // The link an element with this href is: the first the page names so; kNoLink for none.
    uint32_t linkNamed(const std::string& href) const;
    // An area painted over what was painted before it, as far as the drawing shows it (clipped): a
    // link's, or kNoLink's. Past the page it is nothing.
    void paint(uint32_t link, const WebDrawingList::Rect& area);

    // Where each link can be reached: the parts of its areas that nothing painted after them, other
    // than the link itself, covers; at most `most` areas, in the order painted. Areas of two links
    // never meet.
    std::vector<WebPageAnswer::LinkArea> reached(size_t most) const;

private:
    struct Painted {
        uint32_t link = kNoLink;
        WebDrawingList::Rect area;
    };
    using Cell = uint64_t;

    // The cells of the grid the area lies over.
    template <typename Visit> static void forEachCell(const WebDrawingList::Rect& area, Visit&& visit);
    void index(uint32_t painted);
    // Whether an area painted before meets this one and is a link's.
    bool coversALink(const WebDrawingList::Rect& area) const;

    std::unordered_map<std::string, uint32_t> links_;
    WebDrawingList::Rect page_;
    // A link's areas, and those of others only where they are painted over one: what is painted over
    // no link changes no tap.
    std::vector<Painted> painted_;
    std::unordered_map<Cell, std::vector<uint32_t>> grid_;   // what is painted over each cell
    WebDrawingList::Rect linkBounds_;                          // round every link's area so far
};
