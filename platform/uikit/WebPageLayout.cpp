#include "platform/uikit/WebPageLayout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <litehtml/litehtml.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/WebDocument.h"
#include "platform/uikit/WebPageContainer.h"
#include "platform/uikit/WebPageCutter.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebPageTime.h"

namespace {

std::atomic<uint64_t> layoutsMade_{0};

// Layouts of a page cut shorter each time before it is cut to nothing.
constexpr int kMostAttempts = 6;
// Of the time left, what a page cut for its time is reckoned to take to lay out again: the reckoning
// is no measure, and the pace of what was done no promise.
constexpr double kShareOfTimeLeft = 0.6;

// A length of the page as a whole number of points within what a layout holds (nothing for NaN).
int wholePoints(CGFloat length) {
    if (std::isnan(length)) return 0;
    return static_cast<int>(std::floor(std::clamp<CGFloat>(length, -WebDocument::maximumLength, WebDocument::maximumLength)));
}

// The style every page starts from, before its own: the elements' usual display, spacing and faces,
// and the phone's link colour. What a table's markup says of its cells' borders and padding each cell
// takes from its own table (WebTableCell): no selector tells a table's own cells from those of a table
// nested in one, nor reads a number from an attribute.
constexpr const char* kDefaultStyle = R"CSS(
html { display: block; }
head, meta, title, link, style, script, template, noscript, datalist, option, param, area, map { display: none; }
[hidden], input[type="hidden"] { display: none; }
body { display: block; margin: 8px; }
address, article, aside, blockquote, center, details, dialog, dir, div, dl, dd, dt, fieldset, figcaption,
figure, footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, main, menu, nav, ol, p, pre,
section, summary, ul { display: block; }
span, a, b, strong, i, em, u, s, strike, del, ins, small, big, sub, sup, code, kbd, samp, tt, var, cite,
abbr, q, dfn, label, font, mark, time { display: inline; }
img, input, button, select, textarea, video, canvas, svg, object, embed { display: inline-block; }
br { display: inline-block; }
li { display: list-item; }
p { margin: 1em 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
center { text-align: center; }
blockquote, figure { margin: 1em 40px; }
dl { margin: 1em 0; }
dd { margin-left: 40px; }
hr { margin: 0.5em auto; border-style: inset; border-width: 1px; border-color: #c0c0c0; }
ul, ol, menu, dir { margin: 1em 0; padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square; }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-color: gray; }
caption { display: table-caption; text-align: center; }
thead, tbody, tfoot { display: table-row-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
table[border] { border-style: outset; border-width: 1px; }
td[nowrap], th[nowrap] { white-space: nowrap; }
img[align="left"] { float: left; }
img[align="right"] { float: right; }
a:link { color: #0000ee; text-decoration: underline; }
form { margin-bottom: 1em; }
)CSS";

}  // namespace

// The page and what it is made from. Held by the layout alone; what arrives later finds it weakly.
struct WebPageLayout::Page : std::enable_shared_from_this<Page> {
    Page(Changed changed, const WebPageLimits& limits) : limits(limits), changed(std::move(changed)) {
        context.load_master_stylesheet(kDefaultStyle);
    }

    // Reads the page into the layout and styles it, on the time the page's work has left.
    void build() {
        WebPageTime& time = container->time();
        time.start();
        const double started = time.taken();
        document.reset();   // its fonts go back to the container first
        container->beginBuilding(source.buildWork);
        document = litehtml::document::createFromUTF8(source.html.c_str(), container.get(), &context);
        // The pace the page was read at, in the reckoning's units a second: the machine's, now.
        pace = static_cast<double>(source.buildWork) / std::max(time.taken() - started, 1e-6);
        budget = container->layoutBudget();
        layoutCut = document && WebPageCutter::cut(document->root(), budget);
        width = -1;
        builtUnlaid = true;
        time.stop();
    }

    // Cut to what lays out, at the pace of what was done, in what is left of the page's time once a
    // quarter more is given (once): at worst a little over five quarters of it in all.
    void cutToTimeLeft(WebPageTime& time) {
        time.allowOnce(limits.seconds / 4);
        const double left = std::max(0.0, time.budget() - time.taken());
        budget = std::min(budget, pace * left * kShareOfTimeLeft);
        layoutCut = WebPageCutter::cut(document->root(), budget) || layoutCut;
    }

    void layOut(CGSize size) {
        viewport = size;
        const CGFloat wanted = wholePoints(size.width);
        if (wanted == width) return;
        width = wanted;
        height = 0;
        if (!document || width <= 0) return;
        container->setViewport(size);
        // The first layout after the page is read shares its time; any later one, for another width
        // or a picture that came, has its own.
        WebPageTime& time = container->time();
        if (!std::exchange(builtUnlaid, false)) time.reset();
        time.start();
        // A page styled to the end of its time is laid out as far as the time it is given allows.
        if (time.spent(WebPageTime::kReadEvery)) cutToTimeLeft(time);
        // The page was cut to what its budget lays out by a reckoning of what litehtml does; should a
        // layout count more, or the page's time run out, the page is cut shorter and laid out again,
        // never drawn from a layout left unfinished.
        for (int attempt = 1;; ++attempt) {
            // The last has nothing left but the root to lay out, whatever the time.
            const bool last = attempt > kMostAttempts;
            const double started = time.taken();
            container->beginLayout(last ? std::numeric_limits<double>::infinity() : 2 * budget, !last);
            document->render(static_cast<int>(width));
            container->endLayout();
            if (!container->boxLayoutsSpent()) break;
            budget = attempt < kMostAttempts ? budget / 2 : 0;
            if (container->timeRanOut()) {
                pace = container->boxLayoutsTaken() / std::max(time.taken() - started, 1e-6);
                cutToTimeLeft(time);
            } else {
                layoutCut = WebPageCutter::cut(document->root(), budget) || layoutCut;
            }
        }
        time.stop();
        ++layoutsMade_;
        height = std::clamp<CGFloat>(document->height(), 0, WebDocument::maximumLength);
    }

    void arrived(WebPageResources::Kind kind, const std::string& url) {
        if (kind == WebPageResources::Kind::StyleSheet) restyle = true;
        if (kind == WebPageResources::Kind::Image && container->layoutAwaits(url)) relayout = true;
        if (updateQueued) return;
        updateQueued = true;
        NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
            if (auto page = weak.lock()) page->update();
        });
    }

    void update() {
        updateQueued = false;
        if (restyle) {
            container->time().reset();
            build();
        }
        if (restyle || relayout) {
            width = -1;
            layOut(viewport);
        }
        restyle = relayout = false;
        if (changed) changed();
    }

    WebPageLimits limits;
    Changed changed;
    WebDocument::LayoutSource source;
    std::shared_ptr<WebPageResources> resources;
    // Declared in the order they are needed: the document goes first, then what it draws with.
    litehtml::context context;
    std::unique_ptr<WebPageContainer> container;
    litehtml::document::ptr document;

    CGSize viewport;
    double budget = 0;        // of a layout, the page cut to it
    double pace = 0;          // of the page's last work, in the reckoning's units a second
    bool layoutCut = false;   // something seen was cut for it
    CGFloat width = -1;
    CGFloat height = 0;
    bool builtUnlaid = false;   // styled, and not yet laid out since
    bool restyle = false;
    bool relayout = false;
    bool updateQueued = false;
};

WebPageLayout::WebPageLayout(const WebDocument& document, std::string userAgent, Changed changed, WebPageLimits limits)
    : page_(std::make_shared<Page>(std::move(changed), limits)) {
    page_->resources = std::make_shared<WebPageResources>(
        std::move(userAgent), document.URL(), limits, [weak = std::weak_ptr<Page>(page_)](WebPageResources::Kind kind, const std::string& url) {
            if (auto page = weak.lock()) page->arrived(kind, url);
        });
    page_->container = std::make_unique<WebPageContainer>(document.URL(), page_->resources, limits);
    WebPageTime& time = page_->container->time();
    time.start();
    page_->source = document.layoutSource(limits);
    time.stop();
    page_->build();
}

WebPageLayout::~WebPageLayout() = default;

void WebPageLayout::layOut(CGSize viewport) { page_->layOut(viewport); }

bool WebPageLayout::cut() const {
    const WebPageContainer& container = *page_->container;
    return page_->source.cut || container.tableBoxesLeftOut() || container.tableRowsLeftOut() ||
           container.generatedLeftOut() || container.timeLeftOut() || page_->layoutCut;
}

CGSize WebPageLayout::size() const { return {std::max<CGFloat>(page_->width, 0), page_->height}; }

void WebPageLayout::draw(CGContext& context, CGRect rect) {
    if (!page_->document || page_->width <= 0 || CGRectIsEmpty(rect)) return;
    const int x = wholePoints(rect.origin.x), y = wholePoints(rect.origin.y);
    const litehtml::position clip(x, y, wholePoints(CGRectGetMaxX(rect)) + 1 - x, wholePoints(CGRectGetMaxY(rect)) + 1 - y);
    page_->container->beginDrawing(context, rect);
    page_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &clip);
    page_->container->endDrawing();
}

void WebPageLayout::letDecodedPicturesGo() { page_->resources->letDecodedPicturesGo(); }

size_t WebPageLayout::picturesDecoded() const { return page_->resources->picturesDecoded(); }

std::optional<std::string> WebPageLayout::linkAtPoint(CGPoint point) const {
    if (!page_->document || page_->width <= 0 || !page_->document->root()) return std::nullopt;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    const int x = wholePoints(point.x), y = wholePoints(point.y);
    for (auto element = page_->document->root()->get_element_by_point(x, y, x, y); element; element = element->parent()) {
        const char* tag = element->get_tagName();
        if (!tag || std::strcmp(tag, "a") != 0) continue;
        if (const char* href = element->get_attr("href")) return std::string(href);
    }
    return std::nullopt;
}

size_t WebPageLayout::resourceLoadsStarted() const { return page_->resources->loadsStarted(); }
size_t WebPageLayout::resourceLoadsPending() const { return page_->resources->loadsPending(); }

uint64_t WebPageLayout::layoutsMade() { return layoutsMade_.load(); }
