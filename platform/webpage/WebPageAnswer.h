#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/webpage/WebDrawingList.h"

// What the page process hands back for a page (WebContentProcess): the page laid out at the width it
// was asked for, as a list of what to draw, and what the web view answers of it.
struct WebPageAnswer {
    uint64_t page = 0;
    double width = 0;    // points: the width laid out at, or as far as the content reaches past it
    double height = 0;   // the page's height there
    // Something was left out of the page for a limit.
    bool cut = false;

    // What the page's scripts and the web view read of it.
    std::string title;
    std::vector<std::string> inlineScripts;
    // Every link of the page in document order, its href as written and its text with its white space
    // collapsed and trimmed: what a link is found by when it is followed by its text.
    struct Link {
        std::string href;
        std::string text;
        bool operator==(const Link&) const = default;
    };
    std::vector<Link> links;
    // Where the links are drawn, as far as a finger can reach them (within the page, not clipped away,
    // not hidden, not under what is painted over them): a finger there follows the link. Areas of
    // two links never meet; those of one link may.
    struct LinkArea {
        uint32_t link = 0;   // in links
        WebDrawingList::Rect area;
        bool operator==(const LinkArea&) const = default;
    };
    std::vector<LinkArea> linkAreas;

    // The pictures and style sheets the page names, by absolute address; and of those pictures, the
    // ones the layout or the drawing waited for: once one arrives, the page is to be asked again.
    enum class ResourceKind : uint8_t { Picture = 1, StyleSheet };
    struct Resource {
        ResourceKind kind = ResourceKind::Picture;
        std::string URL;
        bool operator==(const Resource&) const = default;
    };
    std::vector<Resource> resources;
    std::vector<std::string> awaitedPictures;

    WebDrawingList drawing;

    bool operator==(const WebPageAnswer&) const = default;
};
