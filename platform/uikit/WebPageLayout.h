#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageLimits.h"
#include "platform/webpage/WebPagePainter.h"

class CGContext;
class WebPageResources;

// A shown page as the app holds it: read, styled and laid out in the page process (WebContentProcess)
// at the width it is shown at, and answered as a list of what to draw (WebPagePainter), in the page's
// coordinates: points from its top left, one CSS pixel a point, as wide as the view.
//
// The page is asked for once it has arrived, and again for another width, for a style sheet that has
// arrived, and for a picture whose size its layout or drawing waited for, one request at a time: what
// comes meanwhile goes into the next. It is ready once the first answer has come; each answer after
// that tells the owner that the page has changed. Its pictures and style sheets load meanwhile
// (WebPageResources); a picture that arrives is drawn at once.
//
// A page the process ended on (it spent its time or its memory, or it crashed) is asked once more,
// read as far as an eighth of its limits, in a fresh process; if that ends too, the page is shown
// empty, with one line in the log. An answer is never waited for on the main thread.
class WebPageLayout {
public:
    using Changed = std::function<void()>;

    // url: the page's address ("about:blank" for none); encoding: its answer's charset, empty to take
    // it from the page.
    WebPageLayout(std::shared_ptr<const std::string> html, std::string url, std::string encoding, std::string userAgent,
                  WebPageLimits limits = {});
    ~WebPageLayout();
    WebPageLayout(const WebPageLayout&) = delete;
    WebPageLayout& operator=(const WebPageLayout&) = delete;

    // Told once, when the first answer has come (or the page is shown empty).
    void setReady(Changed ready);
    // Told when a later answer, or a picture that arrived, has changed what the page draws.
    void setChanged(Changed changed);
    bool isReady() const;

    // Asks for the page at the viewport's width, unless it is laid out or asked for at it already (the
    // height only sizes what a page may fill, such as percentages of the viewport). A width of zero or
    // less lays nothing out.
    void layOut(CGSize viewport);
    // The width laid out at and the page's height there, as the last answer has them.
    CGSize size() const;
    // Whether something of the page was left out: for a limit, or the page stopped.
    bool cut() const;
    // Whether a request for the page is under way, or about to be for what has arrived.
    bool isAsking() const;

    // Draws what lies in the rectangle, within the budget.
    WebPagePainter::Painted draw(CGContext& context, CGRect rect, const WebPagePainter::Budget& budget);
    WebPagePainter::Painted draw(CGContext& context, CGRect rect) { return draw(context, rect, WebPagePainter::Budget()); }
    // Changes whenever what the page draws does: an answer, a picture that arrived.
    uint64_t drawingSerial() const;

    // The href, as the page has it, of the link at the point; nothing off a link.
    std::optional<std::string> linkAtPoint(CGPoint point) const;
    // The href of the first link whose text, white space collapsed and trimmed, is the given text.
    std::optional<std::string> hrefOfLinkWithText(const std::string& text) const;
    const std::string& title() const;
    const std::vector<std::string>& inlineScripts() const;

    // Pictures and style sheets this page has started to load, and those of them still on their way.
    size_t resourceLoadsStarted() const;
    size_t resourceLoadsPending() const;
    size_t picturesDecoded() const;

private:
    struct State;
    // Held by the layout alone; what arrives later (answers, pictures) finds it weakly.
    std::shared_ptr<State> state_;
};
