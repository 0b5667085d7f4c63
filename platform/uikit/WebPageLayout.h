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
// coordinates: points from its top left, one CSS pixel a point, as wide as the view or as far as its
// content reaches past it.
//
// The page is asked for once it has arrived, and again for another width, for a style sheet that has
// arrived, and for a picture whose size its layout waited for, one request at a time: what comes
// meanwhile goes into the next. An answer is drawn once the faces it names are loaded, a few on each
// turn of the run loop, so that no tile waits for one. The page is ready once the first answer is;
// each answer after that tells the owner that the page has changed. Its pictures and style sheets
// load meanwhile (WebPageResources); a picture that arrives is drawn at once. Pictures the layout
// waited for are gathered: what arrives within half a second of the last request they made waits
// for the next, and once the page's requests have spent half its CPU time (as the page processes
// count it, whichever ran them), the wait doubles at each, up to two seconds. Each request may spend
// what the page has left of that time.
//
// A page whose process was stopped from outside before the page spent its limits (a kill, the
// real-time limit of a starved machine) is asked again at its full limits, twice at most. A page that
// spent them (or made the process fail, or was answered with what is no answer) is asked once more,
// read as far as an eighth of its limits, in a fresh process; if that ends too, or no process can be
// started, the page has failed, with one line in the log saying which page and why: a page not yet
// ready fails its load, one shown already keeps what it showed and is asked no more. An answer is
// never waited for on the main thread.
class WebPageLayout {
public:
    using Changed = std::function<void()>;

    // url: the page's address ("about:blank" for none); encoding: its answer's charset, empty to take
    // it from the page.
    // bytesCut: the page's bytes stopped at their limit, so that it is cut whatever its layout.
    WebPageLayout(std::shared_ptr<const std::string> html, std::string url, std::string encoding, std::string userAgent,
                  WebPageLimits limits = {}, bool bytesCut = false);
    ~WebPageLayout();
    WebPageLayout(const WebPageLayout&) = delete;
    WebPageLayout& operator=(const WebPageLayout&) = delete;

    // Told once, when the first answer has come.
    void setReady(Changed ready);
    // Told once when the page fails, why: before it is ready, instead of ready; after, while it goes
    // on showing its last answer.
    void setFailed(std::function<void(const std::string& reason)> failed);
    // Told when a later answer, or a picture that arrived, has changed what the page draws.
    void setChanged(Changed changed);
    // Told whenever the page has been laid out with all of its resources that came, and nothing more
    // of them is on its way (what failed for the network waits to be asked again): what it shows
    // now is what it shows until something else happens.
    void setSettled(Changed settled);
    bool isSettled() const;
    bool isReady() const;

    // Asks for the page at the viewport's width, unless it is laid out or asked for at it already (the
    // height only sizes what a page may fill, such as percentages of the viewport). A width of zero or
    // less lays nothing out.
    void layOut(CGSize viewport);
    // The page's width (laid out at, or as far as its content reaches past that) and its height
    // there, as the last answer has them.
    CGSize size() const;
    // Whether something of the page was left out: for a limit, or the page stopped.
    bool cut() const;
    // Whether the page failed before it was ready: nothing of it is shown.
    bool failed() const;
    // Whether a request for the page is under way, or about to be for what has arrived.
    bool isAsking() const;

    // Draws what lies in the rectangle: in one go, or a slice of it from where `progress` stands (see
    // WebPagePainter), true once done.
    void draw(CGContext& context, CGRect rect);
    bool draw(CGContext& context, CGRect rect, WebPagePainter::Progress& progress, const WebPagePainter::Slice& slice);
    // Where the page shows, in its coordinates; nothing when it shows nowhere (its pictures farthest
    // from the screen then).
    void setShown(std::optional<CGRect> visible);
    // Changes whenever what the page draws does: an answer, a picture that arrived.
    uint64_t drawingSerial() const;

    // The href, as the page has it, of the link at the point; nothing off a link.
    std::optional<std::string> linkAtPoint(CGPoint point) const;
    // Whether a link of the page is laid out where a finger can follow it.
    bool showsLink() const;
    // The hrefs, as the page has them, of every link the page names, in document order, laid out or
    // not (a link around a picture of no given size is laid out once the picture has come); and of
    // those laid out where a finger can follow them.
    std::vector<std::string> linksNamed() const;
    std::vector<std::string> linksShown() const;
    // The href of the first link whose text, white space collapsed and trimmed, is the given text.
    std::optional<std::string> hrefOfLinkWithText(const std::string& text) const;
    const std::string& title() const;
    const std::vector<std::string>& inlineScripts() const;

    // Pictures and style sheets this page has started to load, and those of them still on their way,
    // or waiting to be asked again.
    size_t resourceLoadsStarted() const;
    size_t resourceLoadsPending() const;
    size_t picturesDecoded() const;
    // Pictures a drawing of the page went without (not arrived, or no bitmap made yet) and that have
    // not come since: once none is, every tile drawn is whole.
    size_t picturesMissing() const;
    // Pictures of no given size the page waits for to lay itself out again, not yet laid out with,
    // whose place lies in `rect`, or that have no place yet (drawn nowhere until they come, they may lie
    // anywhere): what the screen over `rect` may still lack however whole its drawing.
    size_t picturesAwaitedIn(CGRect rect) const;

private:
    struct State;
    // Held by the layout alone; what arrives later (answers, pictures) finds it weakly.
    std::shared_ptr<State> state_;
};
