#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/graphics/CGGeometry.h"
#include "platform/webcontent/WebPageContainer.h"
#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageRequest.h"

class WebDocument;

// One page in the page process: read (WebDocument), styled and laid out by litehtml at the width the
// app asked for (content that needs more reaches past it and widens the page), and answered as a
// drawing list with what the web view reads of it. Asked again for
// the same page, it takes up what changed: a style sheet that arrived styles the page again, a
// picture's size or another width lays it out again.
//
// The page is styled once it is read and laid out for a width: again only for another width or a
// picture's size, never for drawing. What its layout costs, the page process's limits bound.
class WebPageEngine : private WebPageContainer::Resources {
public:
    explicit WebPageEngine(const WebPageRequest& request);
    ~WebPageEngine() override;
    WebPageEngine(const WebPageEngine&) = delete;
    WebPageEngine& operator=(const WebPageEngine&) = delete;

    // Whether the request is for this page as it was read (the same page, address, markup and
    // limits): then update() takes it up.
    bool reads(const WebPageRequest& request) const;
    void update(const WebPageRequest& request);

    // The page as laid out now, and its drawing list.
    WebPageAnswer answer();

    // The page's size: as wide as laid out at, or as far as its content reaches past that (a wide
    // table, a wide picture), and its height there.
    CGSize size() const;
    // Whether a limit left some of the page out of the last layout: elements, text, table rows, or
    // what a drawing list holds.
    bool cut() const;

    // How many times pages have been laid out in this process.
    static uint64_t layoutsMade();

private:
    struct Page;

    std::optional<CGSize> pictureSize(const std::string& url) const override;
    const std::string* styleSheet(const std::string& url) const override;

    void build();
    void layOut(CGSize viewport);

    WebPageRequest request_;   // as taken up, without its markup, which document_ holds
    std::unordered_map<std::string, std::string> styleSheets_;
    std::unordered_map<std::string, CGSize> pictureSizes_;
    std::unique_ptr<WebDocument> document_;
    std::unique_ptr<Page> page_;
};
