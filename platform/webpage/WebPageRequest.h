#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/webpage/WebPageLimits.h"

// What the app hands the page process for a page (WebContentProcess): everything the page is made from
// so far, so that any process can lay it out, one that has never seen it included. A page is asked
// again as its style sheets and pictures arrive and as its width changes; the process keeps the last
// page it made and takes up only what changed.
struct WebPageRequest {
    uint64_t page = 0;        // names the page for as long as it is shown; never reused
    std::string URL;          // the page's address, against which its references resolve
    std::string encoding;     // the answer's charset; empty to take it from the page's <meta>, else UTF-8
    std::string html;

    double viewportWidth = 0;
    double viewportHeight = 0;
    double screenWidth = 320;
    double screenHeight = 568;
    double screenScale = 2;

    WebPageLimits limits;
    // The page was stopped before: it is to be read as far as an eighth of its limits.
    bool cutShort = false;

    struct StyleSheet {
        std::string URL;
        std::string text;
        bool operator==(const StyleSheet&) const = default;
    };
    // The style sheets that have arrived, in the order they did.
    std::vector<StyleSheet> styleSheets;
    struct PictureSize {
        std::string URL;
        double width = 0;    // points
        double height = 0;
        bool operator==(const PictureSize&) const = default;
    };
    // The pictures that have arrived, each with its size.
    std::vector<PictureSize> pictureSizes;

    bool operator==(const WebPageRequest&) const = default;
};
