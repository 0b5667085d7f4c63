#include "platform/webcontent/WebPageEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <litehtml/litehtml.h>

#include "platform/webcontent/WebDocument.h"
#include "platform/webcontent/WebLinkAreas.h"
#include "platform/webcontent/WebWhiteSpaceRules.h"
#include "platform/webpage/WebPageWire.h"

namespace {

std::atomic<uint64_t> layoutsMade_{0};

// A page stopped before is read as far as this share of its limits.
constexpr int kCutShort = 8;
// What the drawing is recorded within: the whole page, wherever its parts were placed.
constexpr int kEverywhere = 1 << 28;

// A length of the page as a whole number of points within what a layout holds (nothing for NaN).
int wholePoints(CGFloat length) {
    if (std::isnan(length)) return 0;
    return static_cast<int>(std::floor(std::clamp<CGFloat>(length, -WebPageLimits::kMostLength, WebPageLimits::kMostLength)));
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

WebPageLimits cutShort(WebPageLimits limits) {
    limits.elements /= kCutShort;
    limits.textBytes /= kCutShort;
    limits.tableCells /= kCutShort;
    return limits;
}

}  // namespace

// The page as litehtml holds it. Declared in the order they are needed: the document goes first,
// then what it draws with.
struct WebPageEngine::Page {
    Page(const std::string& url, const WebPageContainer::Resources& resources, const WebPageLimits& limits)
        : container(url, resources, limits) {
        context.load_master_stylesheet(kDefaultStyle);
    }
    ~Page() { document.reset(); }   // its fonts go back to the container first

    litehtml::context context;
    WebPageContainer container;
    litehtml::document::ptr document;
    WebDocument::LayoutSource source;
    CGSize viewport;
    CGFloat width = -1;          // laid out at
    CGFloat contentWidth = 0;    // as far as the content reaches to the right, from the page's left
    CGFloat height = 0;
    bool recordingCut = false;   // the drawing list was full
};

WebPageEngine::WebPageEngine(const WebPageRequest& request) : request_(request) {
    request_.html.clear();
    if (request_.cutShort) request_.limits = cutShort(request_.limits);
    document_ = std::make_unique<WebDocument>(request.html, request.URL, request.encoding);
    for (const auto& sheet : request.styleSheets) styleSheets_[sheet.URL] = sheet.text;
    for (const auto& picture : request.pictureSizes) pictureSizes_[picture.URL] = CGSizeMake(picture.width, picture.height);
    build();
    layOut(CGSizeMake(request.viewportWidth, request.viewportHeight));
}

WebPageEngine::~WebPageEngine() = default;

bool WebPageEngine::reads(const WebPageRequest& request) const {
    WebPageLimits limits = request.limits;
    if (request.cutShort) limits = cutShort(limits);
    const auto same = [](const WebPageLimits& a, const WebPageLimits& b) {
        return a.elements == b.elements && a.textBytes == b.textBytes && a.tableCells == b.tableCells &&
               a.fonts == b.fonts && a.fontSize == b.fontSize && a.imports == b.imports;
    };
    return request.page == request_.page && request.URL == request_.URL && request.encoding == request_.encoding &&
           request.cutShort == request_.cutShort && same(limits, request_.limits);
}

void WebPageEngine::update(const WebPageRequest& request) {
    bool restyle = false, relayout = false;
    for (const auto& sheet : request.styleSheets) {
        const auto [found, added] = styleSheets_.try_emplace(sheet.URL, sheet.text);
        if (added || found->second != sheet.text) {
            found->second = sheet.text;
            restyle = true;
        }
    }
    for (const auto& picture : request.pictureSizes) {
        const CGSize size = CGSizeMake(picture.width, picture.height);
        const auto [found, added] = pictureSizes_.try_emplace(picture.URL, size);
        if (added || found->second != size) {
            found->second = size;
            relayout = true;
        }
    }
    if (restyle) build();
    if (restyle || relayout) page_->width = -1;
    layOut(CGSizeMake(request.viewportWidth, request.viewportHeight));
}

std::optional<CGSize> WebPageEngine::pictureSize(const std::string& url) const {
    const auto found = pictureSizes_.find(url);
    if (found == pictureSizes_.end()) return std::nullopt;
    return found->second;
}

const std::string* WebPageEngine::styleSheet(const std::string& url) const {
    const auto found = styleSheets_.find(url);
    return found == styleSheets_.end() ? nullptr : &found->second;
}

void WebPageEngine::build() {
    const CGSize viewport = page_ ? page_->viewport : CGSizeZero;
    page_.reset();
    const WebPageContainer::Resources& resources = *this;
    page_ = std::make_unique<Page>(document_->URL(), resources, request_.limits);
    page_->viewport = viewport;
    page_->container.setScreen(CGSizeMake(request_.screenWidth, request_.screenHeight), request_.screenScale);

    // White space is kept where the page's styles may keep it: its own sheets, and those it links to
    // that have arrived.
    WebWhiteSpaceRules rules;
    for (const auto& text : document_->styleTexts()) rules.addStyleSheet(text);
    for (const auto& [url, text] : styleSheets_) rules.addStyleSheet(text);
    page_->source = document_->layoutSource(request_.limits, rules);

    page_->container.beginBuilding();
    page_->document = litehtml::document::createFromUTF8(page_->source.html.c_str(), &page_->container, &page_->context);
}

void WebPageEngine::layOut(CGSize viewport) {
    Page& page = *page_;
    page.viewport = viewport;
    const CGFloat wanted = wholePoints(viewport.width);
    if (wanted == page.width) return;
    page.width = wanted;
    page.contentWidth = 0;
    page.height = 0;
    if (!page.document || page.width <= 0) return;
    page.container.setViewport(viewport);
    page.container.beginLayout();
    page.document->render(static_cast<int>(page.width));
    page.container.endLayout();
    ++layoutsMade_;
    page.height = std::clamp<CGFloat>(page.document->height(), 0, WebPageLimits::kMostLength);
    // What reaches past the width laid out at (a wide table, a picture, a box of a set width) widens
    // the page; what a box clips away does not.
    page.contentWidth = std::clamp<CGFloat>(page.document->width(), 0, WebPageLimits::kMostLength);
}

CGSize WebPageEngine::size() const { return {std::max<CGFloat>({page_->width, page_->contentWidth, 0}), page_->height}; }

bool WebPageEngine::cut() const {
    return page_->source.cut || page_->container.tableRowsLeftOut() || page_->recordingCut;
}

WebPageAnswer WebPageEngine::answer() {
    Page& page = *page_;
    WebPageAnswer answer;
    answer.page = request_.page;
    answer.title = document_->title();
    answer.inlineScripts = document_->inlineScripts();
    answer.links = document_->links();

    if (page.document && page.width > 0) {
        // The whole page is written down; the app draws what shows of it. Where each link is painted,
        // and what is painted over it, is noted as it is drawn: a link is reached wherever it shows
        // inside the page, and nowhere else (hidden, clipped away, under what is painted over it).
        WebDrawingList& list = answer.drawing;
        const CGSize pageSize = size();
        WebLinkAreas areas(answer.links, {0, 0, static_cast<int32_t>(pageSize.width), static_cast<int32_t>(pageSize.height)});
        page.container.beginRecording(list, areas);
        const litehtml::position everywhere(-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere);
        page.document->draw(0, 0, 0, &everywhere);
        page.container.endRecording();
        page.recordingCut = page.container.recordingCut();
        answer.linkAreas = areas.reached(WebPageWire::kMostLinkAreas);
    }
    answer.width = size().width;
    answer.height = size().height;
    answer.cut = cut();
    answer.resources = page.container.resourcesNamed();
    const auto& awaited = page.container.awaitedPictures();
    answer.awaitedPictures.assign(awaited.begin(), awaited.end());
    return answer;
}

uint64_t WebPageEngine::layoutsMade() { return layoutsMade_.load(); }
