#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/webcontent/WebDocument.h"
#include "platform/webcontent/WebPageEngine.h"
#include "platform/webcontent/WebWhiteSpaceRules.h"
#include "platform/webpage/WebPagePainter.h"
#include "tests/support/WebDescriptions.h"
#include "tests/support/ui/PagePicture.h"
#include "tests/support/ui/PixelReading.h"

namespace {



const Pixel kEngineRed{255, 0, 0, 255};
const Pixel kEngineBlue{0, 0, 255, 255};
const Pixel& kPageRed = kEngineRed;
const Pixel& kPageBlue = kEngineBlue;

bool isInk(const Pixel& p) { return p.red < 140 && p.green < 140 && p.blue < 140; }

// Pages laid out in this process, as the page process lays them out, at the default viewport.
class WebPageEngineTest : public testing::Test, protected WebDescriptions {
protected:
    std::unique_ptr<WebPageEngine> layOut(const std::string& html, const WebPageLimits& limits = {}) {
        return std::make_unique<WebPageEngine>(request(html, limits));
    }
    WebPageRequest request(const std::string& html, const WebPageLimits& limits = {}) {
        WebPageRequest request;
        request.page = ++pages;
        request.URL = "http://127.0.0.1/page.html";
        request.html = html;
        request.viewportWidth = 320;
        request.viewportHeight = 480;
        request.limits = limits;
        return request;
    }
    // A screenful of the page from `top` down, as the app draws its answer.
    static PagePicture draw(WebPageEngine& engine, CGFloat top = 0) {
        const auto answer = std::make_shared<const WebPageAnswer>(engine.answer());
        WebPagePainter painter(std::shared_ptr<const WebDrawingList>(answer, &answer->drawing),
                               [](const std::string&, CGSize, CGRect) { return std::shared_ptr<UIImage>(); });
        CGContext context(CGSizeMake(320, 480), false, 2);
        context.translateCTM(0, -top);
        painter.paint(context, CGRectMake(0, top, 320, 480));
        return PagePicture(context.makeImage());
    }
    // Whether the page is drawn as lines of text down to its end: a dozen screenfuls spread over it,
    // its last among them, each have text at their left and, but for the last, at their right. A
    // layout left unfinished draws a blank stretch, or a column of single characters far down.
    static bool drawnAsText(WebPageEngine& engine) {
        const auto text = [](const Pixel& p) { return p.alpha > 128 && isInk(p); };
        const CGFloat lastTop = std::max<CGFloat>(0, engine.size().height - 480);
        const CGFloat step = std::max<CGFloat>(480, lastTop / 12);
        for (CGFloat top = 0;; top = std::min(lastTop, top + step)) {
            const PagePicture picture = draw(engine, top);
            if (picture.count(CGRectMake(0, 0, 106, 480), text) == 0) return false;
            if (top == lastTop) return true;
            if (picture.count(CGRectMake(214, 0, 106, 480), text) == 0) return false;
        }
    }

    uint64_t pages = 0;
};

// The link of an answer at a point, as the web view finds it: the last area that holds the point.
std::optional<std::string> linkAt(const WebPageAnswer& answer, int x, int y) {
    for (auto area = answer.linkAreas.rbegin(); area != answer.linkAreas.rend(); ++area) {
        const auto& r = area->area;
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return answer.links[area->link].href;
    }
    return std::nullopt;
}

TEST_F(WebPageEngineTest, AnAnswerHoldsWhatTheWebViewReadsOfThePageAndWhatThePageWaitsFor) {
    const std::string page = R"(<html><head><title> Store
        page </title><link rel="stylesheet" href="css/a.css"><script>var x = 1;</script><script src="b.js"></script></head>
        <body style="margin: 0"><a href="/next.html" style="display: block; height: 30px">Next page</a>
        <p style="margin: 0; width: 100px; font-size: 16px">Some <a href="/inline">inline link text that wraps</a> after</p>
        <img src="pic.png" style="display: block"><div style="background: url(bg.png); height: 10px"></div>
        <a name="anchor">no href</a></body></html>)";
    const auto engine = layOut(page);
    const WebPageAnswer answer = engine->answer();
    EXPECT_EQ(answer.title, "Store page");
    EXPECT_EQ(answer.inlineScripts, std::vector<std::string>{"var x = 1;"});
    EXPECT_EQ(answer.links, (std::vector<WebPageAnswer::Link>{{"/next.html", "Next page"}, {"/inline", "inline link text that wraps"}}));
    EXPECT_EQ(answer.width, 320);
    EXPECT_EQ(answer.height, engine->size().height);

    // The block link over its whole box; the inline one over its words, line by line, not beside them.
    EXPECT_EQ(linkAt(answer, 300, 25), "/next.html");
    EXPECT_EQ(linkAt(answer, 5, 35), std::nullopt) << "'Some'";
    EXPECT_EQ(linkAt(answer, 60, 35), "/inline");
    EXPECT_EQ(linkAt(answer, 150, 40), std::nullopt) << "right of the paragraph";
    int lines = 0;
    for (const auto& area : answer.linkAreas) lines += area.link == 1;
    EXPECT_GE(lines, 2) << "a line of words is one area";
    EXPECT_LE(lines, 6);

    const std::vector<WebPageAnswer::Resource> named = {
        {WebPageAnswer::ResourceKind::StyleSheet, "http://127.0.0.1/css/a.css"},
        {WebPageAnswer::ResourceKind::Picture, "http://127.0.0.1/pic.png"},
        {WebPageAnswer::ResourceKind::Picture, "http://127.0.0.1/bg.png"},
    };
    EXPECT_EQ(answer.resources, named);
    std::vector<std::string> awaited = answer.awaitedPictures;
    std::sort(awaited.begin(), awaited.end());
    EXPECT_EQ(awaited, (std::vector<std::string>{"http://127.0.0.1/bg.png", "http://127.0.0.1/pic.png"}));

    // Asked again with the pictures' sizes: laid out again around them, and waiting for nothing.
    WebPageRequest again = request(page);
    again.page = answer.page;
    again.pictureSizes = {{"http://127.0.0.1/pic.png", 50, 40}, {"http://127.0.0.1/bg.png", 8, 8}};
    ASSERT_TRUE(engine->reads(again));
    const uint64_t layouts = WebPageEngine::layoutsMade();
    engine->update(again);
    EXPECT_EQ(WebPageEngine::layoutsMade(), layouts + 1);
    const WebPageAnswer sized = engine->answer();
    EXPECT_EQ(sized.height, answer.height + 40);
    EXPECT_TRUE(sized.awaitedPictures.empty());
    ASSERT_EQ(sized.drawing.pictures.size(), 2u);
    const auto tiled = std::find_if(sized.drawing.backgrounds.begin(), sized.drawing.backgrounds.end(),
                                    [](const WebDrawingList::Background& bg) { return bg.picture != WebDrawingList::kNoPicture && bg.tile.width == 8; });
    EXPECT_NE(tiled, sized.drawing.backgrounds.end()) << "the background's picture repeats at its own size";

    // Only another width lays it out again; another page, or other limits, are another reading.
    engine->update(again);
    EXPECT_EQ(WebPageEngine::layoutsMade(), layouts + 1);
    again.viewportWidth = 200;
    engine->update(again);
    EXPECT_EQ(engine->size().width, 200);
    again.page += 1;
    EXPECT_FALSE(engine->reads(again));
    again.page -= 1;
    again.cutShort = true;
    EXPECT_FALSE(engine->reads(again));
}

// A page is laid out at the view's width; what its content needs beyond it widens the page, as far
// as that content reaches, and what a box clips away does not. Text around it still wraps at the view.
TEST_F(WebPageEngineTest, ContentWiderThanTheViewWidensThePage) {
    const std::string words = "<p>" + WebDescriptions::repeated("word ", 60) + "</p>";
    struct Case {
        const char* name;
        std::string body;
        double width;
        int wordsWithin;   // the right edge the paragraph's words keep to
    } cases[] = {
        {"a page made for the phone", words, 320, 312},
        {"a wide table", "<table width='750' style='border-spacing: 0'><tr><td>a</td><td>b</td></tr></table>" + words, 758, 312},
        {"a wide picture", "<img src='wide.png' width='750' height='100'>" + words, 758, 312},
        {"a campaign page made for a wider screen", "<div style='width: 750px; margin: 0 auto'>" + words + "</div>", 758, 758},
        {"a box reaching past the right edge", "<div style='margin-left: 900px; width: 100px; height: 10px'></div>" + words, 1008, 312},
        {"a wide box clipped by a narrow one",
         "<div style='width: 200px; overflow: hidden'><div style='width: 900px'>x</div></div>" + words, 320, 312},
        {"a box pushed off the left edge", "<div style='position: absolute; left: -9999px; width: 500px'>x</div>" + words, 320, 312},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = layOut("<html><body>" + c.body + "</body></html>");
        EXPECT_EQ(engine->size().width, c.width);
        const WebPageAnswer answer = engine->answer();
        EXPECT_EQ(answer.width, c.width);
        int words = 0, right = 0;
        for (const auto& op : answer.drawing.operations) {
            if (op.kind != WebDrawingList::Kind::Text || answer.drawing.textOf(op).find("word") == std::string_view::npos) continue;
            ++words;
            right = std::max(right, op.box.x + op.box.width);
        }
        EXPECT_GT(words, 0);
        EXPECT_LE(right, c.wordsWithin);
        EXPECT_GT(right, c.wordsWithin - 60) << "the lines fill the width";
    }
}

// A link's area is where a finger can reach it: wherever it is drawn (its boxes' borders, padding
// and content, as far as its words and pictures reach), inside the page, not clipped away where the
// drawing clips it (a box around it whose overflow is hidden; a table is not clipped), not hidden,
// and of some size once clipped. Where two are drawn one over the other, the one painted on top
// takes the tap, as painted (positioned boxes and floats over what they cover), and a box that is no
// link painted over one takes it too. A tap anywhere else follows nothing, and a link reached
// nowhere is not among those shown.
TEST_F(WebPageEngineTest, ALinkIsReachedWhereverItIsDrawnAndOnlyThere) {
    using Tap = std::pair<std::pair<int, int>, std::optional<std::string>>;   // a point, the link it follows
    const std::optional<std::string> nothing;
    struct Case {
        const char* name;
        std::string body;
        std::vector<Tap> taps;
        std::vector<std::string> shown;   // the links reached somewhere
    } cases[] = {
        {"in plain sight", "<a href='/go' style='display: block; height: 40px'>Go</a>", {{{100, 20}, "/go"}}, {"/go"}},
        {"off the page", "<a href='/go' style='position: absolute; left: -9999px; top: 10px; display: block; width: 200px; height: 40px'>Go</a>",
         {}, {}},
        {"above the page", "<a href='/go' style='position: absolute; left: 10px; top: -500px; display: block; width: 200px; height: 40px'>Go</a>",
         {}, {}},
        {"below the edge of a 60-point box that hides its overflow",
         "<div style='height: 60px; overflow: hidden'><div style='height: 100px'></div><a href='/go' style='display: block; height: 40px'>Go</a></div>",
         {}, {}},
        {"half inside a box that hides its overflow",
         "<div style='height: 60px; overflow: hidden'><div style='height: 40px'></div><a href='/go' style='display: block; height: 40px'>Go</a></div>",
         {{{100, 60}, "/go"}, {{100, 75}, nothing}}, {"/go"}},
        {"hidden", "<a href='/go' style='visibility: hidden; display: block; height: 40px'>Go</a>", {{{100, 20}, nothing}}, {}},
        {"inside a hidden box", "<div style='visibility: hidden'><a href='/go' style='display: block; height: 40px'>Go</a></div>",
         {{{100, 20}, nothing}}, {}},
        // An inline link of words round a hidden box 80 points wide (from x 8, 8 down to 48), and one
        // round a hidden picture: where they are hidden, nothing is drawn, and nothing is reached.
        {"a hidden inline-block inside an inline link",
         "<a href='/go'><span style='display: inline-block; visibility: hidden; width: 80px; height: 40px'></span>Go</a>",
         {{{40, 30}, nothing}, {{92, 44}, "/go"}},
         {"/go"}},
        {"a hidden picture inside an inline link",
         "<a href='/go'><img src='p.png' width='80' height='40' style='visibility: hidden'>Go</a>",
         {{{40, 30}, nothing}, {{92, 44}, "/go"}},
         {"/go"}},
        {"an inline link of nothing but a hidden picture",
         "<a href='/go'><img src='p.png' width='80' height='40' style='visibility: hidden'></a>", {{{40, 30}, nothing}}, {}},
        // A link is reached exactly where it is drawn, whatever hidden children it holds: its background
        // over a hidden icon, its padding above and below a hidden box in its lines, its padding under a
        // hidden tooltip positioned over it; and the link on top of a banner link takes the tap there.
        {"a red button link round a hidden icon",
         "<a href='/buy' style='background: red; padding: 6px'><img src='p.png' width='40' height='10' style='visibility: hidden'>Buy now</a>",
         {{{34, 20}, "/buy"}, {{9, 8}, "/buy"}, {{100, 30}, "/buy"}, {{130, 20}, nothing}}, {"/buy"}},
        {"padding above and below a hidden box in a link's line",
         "<a href='/go' style='padding: 10px'><span style='display: inline-block; visibility: hidden; width: 80px; height: 6px'></span>Go</a>",
         {{{50, 10}, "/go"}, {{50, 30}, "/go"}, {{50, 20}, nothing}, {{110, 20}, "/go"}, {{12, 20}, "/go"}}, {"/go"}},
        {"a padded link round a hidden tooltip positioned over it",
         "<a href='/go' style='padding: 10px'>Go<span style='position: absolute; left: 0; top: 0; width: 300px; height: 100px; "
         "visibility: hidden'>tip</span></a>",
         {{{10, 2}, "/go"}, {{45, 32}, "/go"}, {{30, 18}, "/go"}, {{100, 50}, nothing}}, {"/go"}},
        {"a red link with a hidden icon over a banner link",
         "<div style='position: relative'><a href='/banner' style='display: block; height: 200px; background: orange'>Sale</a>"
         "<div style='position: absolute; left: 20px; top: 20px'><a href='/buy' style='background: red; padding: 6px'>"
         "<img src='p.png' width='40' height='10' style='visibility: hidden'>Buy</a></div></div>",
         {{{50, 35}, "/buy"}, {{40, 60}, "/buy"}, {{200, 100}, "/banner"}, {{20, 40}, "/banner"}}, {"/banner", "/buy"}},
        {"past a wide box's edge",
         "<div style='position: relative; width: 1200px; height: 60px; overflow: hidden'>"
         "<a href='/go' style='position: absolute; left: 1250px; top: 0; display: block; width: 100px; height: 40px'>Go</a></div>",
         {}, {}},
        {"at x 1,000 of a 1,200-point box", "<div style='position: relative; width: 1200px; height: 60px'>"
         "<a href='/go' style='position: absolute; left: 1000px; top: 0; display: block; width: 100px; height: 40px'>Go</a></div>",
         {{{1058, 28}, "/go"}}, {"/go"}},
        {"of no size once clipped", "<div style='width: 0; overflow: hidden'><a href='/go'>Go</a></div>", {}, {}},
        // A button: its padding and background reach 8–312 across and 8–56 down, its words far less.
        {"a padded block link", "<a href='/go' style='display: block; padding: 14px; height: 20px; background: red'>Buy now</a>",
         {{{8, 8}, "/go"}, {{311, 8}, "/go"}, {{8, 55}, "/go"}, {{311, 55}, "/go"}, {{160, 10}, "/go"},
          {{7, 30}, nothing}, {{160, 56}, nothing}},
         {"/go"}},
        {"a padded block round a picture",
         "<a href='/go' style='display: block; padding: 10px; border: 2px solid blue'><img src='p.png' width='60' height='40' style='display: block'></a>",
         {{{8, 8}, "/go"}, {{311, 71}, "/go"}, {{200, 30}, "/go"}, {{200, 72}, nothing}},
         {"/go"}},
        // A pop-up's close button over its banner, written before it: 268–312 across, 8–52 down.
        {"an absolutely positioned link written before a block link it lies over",
         "<div style='position: relative'><a href='/close' style='position: absolute; right: 0; top: 0; width: 44px; height: 44px'>×</a>"
         "<a href='/campaign' style='display: block; height: 400px; background: orange'>Sale</a></div>",
         {{{290, 30}, "/close"}, {{269, 9}, "/close"}, {{311, 51}, "/close"}, {{267, 30}, "/campaign"}, {{290, 53}, "/campaign"},
          {{100, 200}, "/campaign"}},
         {"/close", "/campaign"}},
        {"a floated link written before a block link it lies over",
         "<a href='/close' style='float: right; display: block; width: 44px; height: 44px'>×</a>"
         "<a href='/campaign' style='display: block; height: 400px; background: orange'>Sale</a>",
         {{{290, 30}, "/close"}, {{311, 51}, "/close"}, {{267, 30}, "/campaign"}, {{100, 200}, "/campaign"}},
         {"/close", "/campaign"}},
        {"a box that is no link over a link",
         "<a href='/go' style='display: block; height: 100px'>Go</a>"
         "<div style='position: absolute; left: 0; top: 0; width: 100px; height: 50px; background: white'></div>",
         {{{50, 20}, nothing}, {{200, 20}, "/go"}, {{50, 80}, "/go"}},
         {"/go"}},
        {"wholly under a box that is no link",
         "<a href='/go' style='display: block; height: 40px'>Go</a>"
         "<div style='position: absolute; left: 0; top: 0; width: 400px; height: 100px; background: white'></div>",
         {{{50, 20}, nothing}}, {}},
        {"under two boxes that are no link but for a corner",
         "<a href='/go' style='display: block; height: 40px'>Go</a>"
         "<div style='position: absolute; left: 0; top: 0; width: 200px; height: 100px'></div>"
         "<div style='position: absolute; left: 150px; top: 20px; width: 300px; height: 80px'></div>",
         {{{50, 20}, nothing}, {{250, 10}, "/go"}, {{250, 30}, nothing}}, {"/go"}},
        // The table is 100 points wide and hides its overflow; its link is drawn 200 points past it.
        {"a link in a table with hidden overflow drawn past it",
         "<table style='width: 100px; overflow: hidden; border-spacing: 0'><tr><td style='padding: 0'>"
         "<a href='/go' style='display: block; position: relative; left: 200px; width: 60px; height: 30px; background: red'>Go</a>"
         "</td></tr></table>",
         {{{238, 20}, "/go"}, {{267, 37}, "/go"}, {{200, 20}, nothing}},
         {"/go"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = layOut("<html><body style='margin: 8px'>" + c.body + "</body></html>");
        const WebPageAnswer answer = engine->answer();
        EXPECT_FALSE(answer.links.empty()) << "named either way";
        for (const auto& [point, link] : c.taps)
            EXPECT_EQ(linkAt(answer, point.first, point.second), link) << point.first << ", " << point.second;
        std::set<std::string> shown;
        for (const auto& area : answer.linkAreas) {
            shown.insert(answer.links[area.link].href);
            EXPECT_GE(area.area.x, 0);
            EXPECT_GE(area.area.y, 0);
            EXPECT_GT(area.area.width, 0);
            EXPECT_GT(area.area.height, 0);
            EXPECT_LE(area.area.x + area.area.width, answer.width);
            EXPECT_LE(area.area.y + area.area.height, answer.height);
        }
        EXPECT_EQ(shown, std::set<std::string>(c.shown.begin(), c.shown.end()));
    }
}

TEST_F(WebPageEngineTest, HostilePagesAreLaidOutWithinTheirLimits) {
    std::string rows;
    for (int i = 0; i < 100; ++i) rows += "<div class='row'></div>";
    const std::string stacked = "<style>.row { height: 10px; background: red }</style><body style='margin: 0'>" + rows + "</body>";
    EXPECT_EQ(layOut(stacked)->size().height, 1000);

    // Each limit, reached, leaves the rest of the page out.
    WebPageLimits elements;
    elements.elements = 54;   // html, head, style, body and fifty rows
    EXPECT_EQ(layOut(stacked, elements)->size().height, 500);
    WebPageLimits text;
    text.textBytes = 31;
    const std::string a30(30, 'a'), b30(30, 'b');
    const auto cut = layOut("<body style='margin: 0; width: 40px'><p style='margin: 0'>" + a30 + " " + b30 + "</p></body>", text);
    const auto whole = layOut("<body style='margin: 0; width: 40px'><p style='margin: 0'>" + a30 + " " + b30 + "</p></body>");
    EXPECT_GT(cut->size().height, 0);
    EXPECT_LT(cut->size().height, whole->size().height) << "the second word is past the text's limit";

    // A table's grid counts its cells, the columns its cells span included: one that spans more than
    // the limit of table cells is left out.
    const std::string spanning = "<body style='margin: 0'><table style='border-spacing: 0'><tr><td colspan='400' "
                                 "style='padding: 0; height: 10px; background: red'></td></tr></table></body>";
    WebPageLimits cells;
    cells.tableCells = 400;
    const auto wholeGrid = layOut(spanning, cells);
    EXPECT_EQ(wholeGrid->size().height, 10);
    EXPECT_FALSE(wholeGrid->cut());
    cells.tableCells = 399;
    const auto cutGrid = layOut(spanning, cells);
    EXPECT_EQ(cutGrid->size().height, 0);
    EXPECT_TRUE(cutGrid->cut());

    // An ordinary table with spans is laid out as it always was.
    const auto spans = layOut("<body style='margin: 0'><style>td { padding: 0; width: 30px; height: 10px }</style>"
                              "<table style='border-spacing: 0; width: 90px'><tr><td rowspan='5' style='background: red'></td>"
                              "<td colspan='2' style='background: blue'></td></tr><tr><td></td><td></td></tr></table>");
    EXPECT_EQ(spans->size().height, 20);
    EXPECT_FALSE(spans->cut());
    const PagePicture picture = draw(*spans);
    EXPECT_TRUE(near(picture.at(5, 15), kPageRed)) << "the red cell spans both rows";
    EXPECT_TRUE(near(picture.at(80, 5), kPageBlue)) << "the blue cell spans two columns";
    EXPECT_EQ(picture.at(80, 15).alpha, 0);

    // Deep nesting and huge lengths end, with the default limits, and are drawn.
    for (const std::string& page : {
             nested("<table><tr><td>", "</td></tr></table>", 100, "x"),
             nested("<table><tr><td>", "", 8, "<table><tr><th colspan=\"99999\">h</th></tr></table>"),
             nested("<div style='display: table-cell'>", "</div>", 300, "x"),
             nested("<div>", "</div>", 400, "deep"),
             nested("<span style='display: inline-block'>", "</span>", 300, "x y"),
             std::string("<style>* { border-radius: 1e9px; border: 1e9px dotted red; background: url(/a.png) repeat; "
                         "background-size: 0.001px; letter-spacing: 1e9px; font-size: -5px; width: 1e12px }</style><p>x</p>"),
         }) {
        SCOPED_TRACE(page.substr(0, 80));
        const auto layout = layOut(page);
        EXPECT_LE(layout->size().height, WebPageLimits::kMostLength);
        draw(*layout);
    }

    // Tables of many rows under a cell spanning many columns, or of a cell spanning all the rows
    // below in every row, are cut to their grids' limit; tables of markup nested 21 deep with text in
    // every level are laid out whole.
    const auto tallTable = [](int rows, const std::string& first, const std::string& row) {
        std::string html = "<table><tr>" + first;
        for (int i = 1; i < rows; ++i) html += "<tr>" + row;
        return html;
    };
    for (const auto& [page, text, cut] : std::vector<std::tuple<std::string, bool, bool>>{
             {tallTable(801, "<td colspan=\"1000\">x</td>", ""), false, true},
             {tallTable(800, "<td rowspan=\"65534\">x", "<td rowspan=\"65534\">x"), false, true},
             {nested("<table><tr><td>Goods detail, wool blend 秋季新款 a b c", "", 21, ""), false, false},
             {nested("<table><tr><td><ul><li>a b c d e f g h i j k l m n o", "", 21, ""), false, false},
             {repeated("<br>", 5'000), false, true},
         }) {
        SCOPED_TRACE(page.substr(0, 80));
        const auto layout = layOut(page);
        EXPECT_EQ(layout->cut(), cut);
        EXPECT_GT(layout->size().height, 0);
        if (text) {
            EXPECT_TRUE(drawnAsText(*layout));
        }
    }
}

TEST_F(WebPageEngineTest, LongDescriptionsInLayoutTablesAreLaidOutWhole) {
    // Editors and old shop templates wrap a description in tables without a width, one inside the
    // other. Such a description is laid out whole, as high as in tables as wide as the page.
    const std::string inSpans = wordsInSpans(8000);
    using Page = std::function<std::string(const std::string& tableAttributes)>;
    const auto wrapped = [](int depth, const std::string& description) -> Page {
        return [=](const std::string& attributes) { return inLayoutTables(attributes, depth, description); };
    };
    for (const auto& [name, page] : std::vector<std::pair<std::string, Page>>{
             {"8 KB of Chinese text in three tables", wrapped(3, chineseParagraphs(8 * 1024))},
             {"18 KB in two", wrapped(2, chineseParagraphs(18 * 1024))},
             {"90 KB in one", wrapped(1, chineseParagraphs(90 * 1024))},
             {"a 40-row table of specifics, 10 KB, in three", wrapped(3, specifics(40, 10 * 1024))},
             {"8,000 words in inline elements, in one", wrapped(1, inSpans)},
             {"200 pictures, in one", wrapped(1, pictures(200))},
             {"a 100-row table of specifics", wrapped(0, specifics(100, 12 * 1024))},
             {"all of them together", [](const std::string& attributes) { return together(attributes); }},
             // Its pictures fit its innermost cell (286 points): a browser widens both kinds of table
             // to a wider picture, litehtml only one without a width of its own, laying the other out
             // at its width with the picture sticking out, which on a phone that does not zoom keeps
             // the text on the screen.
             {"a shop's template: 30 KB, a 40-row table of specifics and 100 pictures in three",
              [](const std::string& attributes) { return shopTemplate(attributes, 30 * 1024, 280); }},
         }) {
        // Written as desktop editors and hand-made templates do, each block tag on a line of its own,
        // the page is read and shown as it is without: its white space collapses, as a browser's does.
        for (const bool indent : {false, true}) {
            SCOPED_TRACE(name + (indent ? ", indented" : ""));
            const auto written = [&](const std::string& attributes) {
                return indent ? indented(page(attributes)) : page(attributes);
            };
            const auto shown = layOut(written("align=\"center\""));
            const auto wide = layOut(written("width=\"100%\""));
            EXPECT_FALSE(shown->cut());
            EXPECT_NEAR(shown->size().height, wide->size().height, 4);
            if (indent) {
                EXPECT_EQ(shown->size().height, layOut(page("align=\"center\""))->size().height);
                const WebWhiteSpaceRules none;
                EXPECT_EQ(WebDocument(written("align=\"center\""), "http://127.0.0.1/").layoutSource({}, none).html,
                          WebDocument(page("align=\"center\""), "http://127.0.0.1/").layoutSource({}, none).html);
            }
        }
    }

    // Styles of white space that collapse it, as templates and pasted spans carry them, keep none of
    // it: the page is read collapsed, as it is without them, and laid out whole. (A cell that does
    // not wrap its lines is as high as a line.)
    const std::string description = inLayoutTables("align=\"center\"", 3, chineseParagraphs(8 * 1024) + specifics(40, 10 * 1024));
    const auto plain = layOut(indented(description));
    for (const std::string& styled : {
             "<style>td { white-space: nowrap } .price { white-space: normal !important }</style>" + indented(description),
             indented(description) + "<p><span style='white-space: normal'>pasted</span> <span style=\"white-space:nowrap\">text</span></p>",
         }) {
        WebWhiteSpaceRules rules;
        rules.addStyleSheet("td { white-space: nowrap } .price { white-space: normal !important }");
        EXPECT_TRUE(rules.empty());
        const std::string source = WebDocument(styled, "http://127.0.0.1/").layoutSource({}, rules).html;
        EXPECT_EQ(source.find("\n "), std::string::npos) << "indentation kept";
        const auto shown = layOut(styled);
        EXPECT_FALSE(shown->cut());
        EXPECT_GT(shown->size().height, 480);
        EXPECT_TRUE(drawnAsText(*shown));
    }
    EXPECT_GT(plain->size().height, 480);
}

TEST_F(WebPageEngineTest, APageCutAtItsLimitsEndsAfterTheLastPartReadWhole) {
    // Read as far as its text or its elements reach, a description ends there: no lower than the
    // whole of it, its open elements closed, with its text drawn in lines to its end.
    const auto limited = [](size_t elements, size_t textBytes) {
        WebPageLimits limits;
        limits.elements = elements;
        limits.textBytes = textBytes;
        return limits;
    };
    for (const auto& [depth, description, limits] : std::vector<std::tuple<int, std::string, WebPageLimits>>{
             {3, chineseParagraphs(8 * 1024), limited(4'096, 4 * 1024)},
             {1, chineseParagraphs(18 * 1024), limited(4'096, 9 * 1024)},
             {1, chineseParagraphs(18 * 1024), limited(40, 256 * 1024)},
             {1, wordsInSpans(2000), limited(4'096, 5 * 1024)},
         }) {
        const std::string page = inLayoutTables("align=\"center\"", depth, description);
        SCOPED_TRACE(page.substr(0, 80));
        const auto whole = layOut(page);
        const auto cut = layOut(page, limits);
        ASSERT_FALSE(whole->cut());
        EXPECT_TRUE(cut->cut());
        EXPECT_GT(cut->size().height, 480);
        EXPECT_LT(cut->size().height, whole->size().height);
        EXPECT_TRUE(drawnAsText(*cut));
    }
}

TEST_F(WebPageEngineTest, PastItsFontsAPageIsDrawnInTheNearest) {
    WebPageLimits unbounded;
    unbounded.fonts = 1000;

    // Each face at each size a page asks for is made and measured by Pango, and loaded by the app to
    // draw it: past the page's fonts, its text is drawn in the nearest made, all of it still shown.
    std::string sizes;
    for (int size = 10; size < 50; ++size) sizes += "<span style='display: block; font-size: " + std::to_string(size) + "px'>x</span>";
    const auto fewFonts = layOut(sizes);
    EXPECT_FALSE(fewFonts->cut());
    EXPECT_LT(fewFonts->size().height, layOut(sizes, unbounded)->size().height);
    EXPECT_GT(fewFonts->size().height, 40 * 10);
    EXPECT_LE(fewFonts->answer().drawing.fonts.size(), WebPageLimits().fonts);
}

TEST_F(WebPageEngineTest, ADescriptionIsDrawnInItsOwnFontsAndPastThemInTheNearest) {
    // A description from a desktop editor: headings, bold, italic and underlined words, links, prices
    // in coloured spans of several sizes, small print, a table's headers and a shop's Chinese face: 22
    // fonts (a family, size, weight, style and decoration each) in 19 faces at their sizes. It is
    // drawn in every one of them, as it is where a page may make any number of fonts.
    const std::string description = R"(
        <h2>秋季新款羊毛大衣 Wool blend coat</h2>
        <h3>商品详情 <i>Details</i></h3>
        <p style="font-size:14px">本款大衣采用<b>优质羊毛混纺</b>面料，<i>手感柔软</i>，<u>保暖性能出色</u>，
           <b><i>限量发售</i></b>。<a href="/size">尺码表 Size chart</a></p>
        <p><span style="font-size:20px;color:#c00;font-weight:bold">限时特惠 ¥399.00</span>
           <del>¥599.00</del> <span style="font-size:12px;color:#999">包邮</span></p>
        <table><tr><th>规格</th><th style="font-size:13px">尺码 Size</th></tr><tr><td>S</td><td>160/84A</td></tr></table>
        <p style="font-family:'Microsoft YaHei';font-size:15px">温馨提示：<strong>七天无理由退换</strong>，
           <em>图片与实物可能存在轻微色差</em>。</p>
        <p style="font-size:18px;font-weight:300">Tailored fit, <b>dry clean only</b>.</p>
        <small>面料成分：羊毛70%，聚酯纤维30%。 <a href="/care">Care</a></small>
        <h4 style="font-size:22px;font-style:italic">Thank you</h4>)";
    WebPageLimits anyNumber;
    anyNumber.fonts = 1000;
    const auto own = layOut(description, anyNumber);
    const auto shown = layOut(description);
    EXPECT_EQ(shown->size().height, own->size().height);
    EXPECT_TRUE(draw(*shown) == draw(*own)) << "drawn in other fonts than the description's";

    // Past the faces a page may make (here three: the page's own and its two blocks', the underlined
    // words sharing their block's), text is drawn in the nearest made: of its family, style and
    // boldness, the size nearest it.
    WebPageLimits three;
    three.fonts = 3;
    const auto block = [](const std::string& style, const std::string& text) {
        return "<div style='margin: 0; " + style + "'>" + text + "</div>";
    };
    const std::string made = block("font-size: 14px", "Goods <u>wool blend</u>") + block("font-size: 24px; font-weight: bold", "秋季新款");
    const auto pastThem = layOut(made + block("font-size: 26px; font-weight: bold", "秋季新款"), three);
    const auto nearest = layOut(made + block("font-size: 24px; font-weight: bold", "秋季新款"));
    EXPECT_EQ(pastThem->size().height, nearest->size().height);
    EXPECT_TRUE(draw(*pastThem) == draw(*nearest));
}

// The page written for the layout within these limits of elements, text and table cells.
WebDocument::LayoutSource sourceOf(const WebDocument& page, size_t elements = 1000, size_t textBytes = 10000,
                                   long tableCells = 10000) {
    WebPageLimits limits;
    limits.elements = elements;
    limits.textBytes = textBytes;
    limits.tableCells = tableCells;
    return page.layoutSource(limits, WebWhiteSpaceRules());
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(WebDocumentLayoutSourceTest, ThePageIsWrittenAgainWithoutWhatNeverShowsAndCutAtItsLimits) {
    const WebDocument page(R"(<html><head><title>T&amp;C</title><style>p > a { content: "</b>" }</style>
        <script>document.write("<b>")</script></head><body class="a&quot;b" bad"name=1>
        <p title='x "y" &lt;z&gt;'>1 &lt; 2 &amp; 3</p><!-- note --><iframe src="/x"></iframe>
        <noscript>no</noscript><template><p>inert</p></template><xmp><b>raw</b></xmp></body></html>)",
                           "http://127.0.0.1/page.html");
    const WebDocument::LayoutSource written = sourceOf(page);
    const std::string& source = written.html;
    EXPECT_FALSE(written.cut);
    EXPECT_NE(source.find("<title>T&amp;C</title>"), std::string::npos) << source;
    EXPECT_NE(source.find(R"(<body class="a&quot;b")"), std::string::npos) << source;
    EXPECT_EQ(source.find(R"(bad")"), std::string::npos) << "a name that would read back otherwise: " << source;
    EXPECT_NE(source.find(R"(<p title="x &quot;y&quot; &lt;z&gt;">1 &lt; 2 &amp; 3</p>)"), std::string::npos) << source;
    EXPECT_NE(source.find(R"(<style>p > a { content: "</b>" }</style>)"), std::string::npos) << "as it is: " << source;
    EXPECT_NE(source.find("<pre><b>raw</b></pre>"), std::string::npos) << "nothing read as raw text to the end: " << source;
    for (const char* gone : {"script", "note", "iframe", "noscript", "inert", "xmp"})
        EXPECT_EQ(source.find(gone), std::string::npos) << gone << " in " << source;

    // Spans as browsers hold them: a whole number from 1 to 1000 columns, and rows no further than
    // the end of the cell's section.
    const WebDocument spans("<table><thead><tr><th rowspan='5'>h</th></tr></thead><tbody><tr>"
                            "<td colspan='99999' rowspan='70000'>a</td><td colspan=' +7x' rowspan='0'>b</td>"
                            "<th colspan='-3' rowspan='99999999999999999999'>c</th><td colspan='wide' rowspan='2'>d</td></tr>"
                            "<tr><td>e</td></tr><tr><td rowspan='9'>f</td></tr></tbody></table>",
                            "http://127.0.0.1/");
    const std::string spanned = sourceOf(spans).html;
    for (const char* cell : {R"(<th rowspan="1">h</th>)", R"(<td colspan="1000" rowspan="3">a</td>)",
                             R"(<td colspan="7" rowspan="1">b</td>)", R"(<th colspan="1" rowspan="3">c</th>)",
                             R"(<td colspan="1" rowspan="2">d</td>)", R"(<td rowspan="1">f</td>)"})
        EXPECT_NE(spanned.find(cell), std::string::npos) << cell << " in " << spanned;

    // Rows and cells only where a table has them, as the layout parses it: cells right in a table
    // or a section make a row, and rows or cells anywhere else give their content alone. Spans only
    // on those cells, where a browser reads them, whatever a style sheet shows as a cell.
    for (const auto& [html, expected] : std::vector<std::pair<std::string, std::string>>{
             {"<table><td>x</td><td>y</td></table>", "<table><tr><td>x</td><td>y</td></tr></table>"},
             {"<table><tbody><td>x</td></tbody></table>", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
             {"<table><tr><td><div><tr><td>y</td></tr></div></td></tr></table>", "<table><tr><td><div>y</div></td></tr></table>"},
             {"<div><tbody><tr><td>x</td></tr></tbody></div>", "<div>x</div>"},
             {"<div class='c' colspan='1000' rowspan='65534'>x</div>", "<div class=\"c\">x</div>"},
             {"<p colspan='1000'>x</p><div><td colspan='5'>y</td></div>", "<p>x</p><div>y</div>"},
             {"<table colspan='3'><tr style='display: table-cell' colspan='1000' rowspan='2'><td colspan='2'>x</td></tr></table>",
              "<table><tr style=\"display: table-cell\"><td colspan=\"2\">x</td></tr></table>"},
         }) {
        EXPECT_EQ(sourceOf(WebDocument(html, "http://127.0.0.1/")).html,
                  "<!DOCTYPE html><html><body>" + expected + "</body></html>")
            << html;
    }

    // White space as a browser lays it out: each run one space, none at a line's start or end, nor
    // between a table's rows and cells; kept in preformatted text, and wherever the page's own styles
    // may keep it.
    for (const auto& [html, expected] : std::vector<std::pair<std::string, std::string>>{
             {"<div>\n  <p>\n    a \t\n b\n  </p>\n  <p>c</p>\n</div>\n", "<div><p>a b</p><p>c</p></div>"},
             {"<p>\n  <b>a</b>\n  <i> b</i> <!-- x --> c<span> </span>\n</p>", "<p><b>a</b> <i>b</i> c<span></span></p>"},
             {"<p>a <br>\n b<img src=x> <img src=y>\n</p>", "<p>a<br>b<img src=\"x\"> <img src=\"y\"></p>"},
             {"<table>\n <tr>\n  <td>\n   a\n  </td>\n </tr>\n</table>", "<table><tr><td>a</td></tr></table>"},
             {"<pre>x\n  a  b\n</pre> <textarea> y  </textarea>", "<pre>x\n  a  b\n</pre><textarea> y  </textarea>"},
             {"<div style='white-space: pre'>\n  a\n</div>", "<div style=\"white-space: pre\">\n  a\n</div>"},
             {"<div style='white-space: nowrap'>\n  a\n</div> <p style='WHITE-SPACE:Pre-Wrap'> b </p>",
              "<div style=\"white-space: nowrap\">a</div><p style=\"WHITE-SPACE:Pre-Wrap\"> b </p>"},
         }) {
        EXPECT_EQ(sourceOf(WebDocument(html, "http://127.0.0.1/")).html,
                  "<!DOCTYPE html><html><body>" + expected + "</body></html>")
            << html;
    }

    // Cut at a whole character, every open element closed.
    const WebDocument chinese("<body><div><p>好好好好</p><p>next</p></div></body>", "http://127.0.0.1/");
    EXPECT_EQ(sourceOf(chinese, 1000, 7).html, "<!DOCTYPE html><html><body><div><p>好好</p></div></body></html>");
    EXPECT_EQ(sourceOf(chinese, 4, 1000).html, "<!DOCTYPE html><html><body><div><p>好好好好</p></div></body></html>");
    EXPECT_TRUE(sourceOf(chinese, 1000, 7).cut);
    EXPECT_TRUE(sourceOf(chinese, 4, 1000).cut);
}

TEST(WebDocumentLayoutSourceTest, TablesAreWrittenAsFarAsTheirGridsStayWithinTheLimit) {
    // The cells of the layout's grid: rows × the widest row's columns, spans included (a cell spanning
    // rows keeps its column taken below it).
    const WebDocument small("<table><tr><td colspan='3'>a</td></tr><tr><td rowspan='2'>b</td><td>c</td></tr>"
                            "<tr><td>d</td><td colspan='3'>e</td></tr></table>",
                            "http://127.0.0.1/");
    const WebDocument tall([] {
        std::string html = "<table>";
        for (int i = 0; i < 1000; ++i) html += "<tr><td>x</td></tr>";
        return html;
    }(), "http://127.0.0.1/");
    for (const auto& [page, cost, rows] : std::vector<std::tuple<const WebDocument*, long, size_t>>{
             {&small, 3 * 5, 3},   // d and e go right of b's column
             {&tall, 1000, 1000},
         }) {
        const WebDocument::LayoutSource whole = sourceOf(*page, 5000, 10000, cost);
        const WebDocument::LayoutSource cut = sourceOf(*page, 5000, 10000, cost - 1);
        EXPECT_EQ(occurrences(whole.html, "<tr>"), rows);
        EXPECT_FALSE(whole.cut);
        EXPECT_EQ(occurrences(cut.html, "<tr>"), rows - 1) << "the last row costs more than is left";
        EXPECT_TRUE(cut.cut);
    }

    // A cell spanning 1000 columns over 800 empty rows, and a cell spanning all rows below in each
    // of 800: each page's rows stop where the limit would be passed.
    std::string wide = "<table><tr><td colspan='1000'></td></tr>", spanning = "<table>";
    for (int i = 0; i < 800; ++i) {
        wide += "<tr>";
        spanning += "<tr><td rowspan='65534'>";
    }
    const WebDocument::LayoutSource wideSource = sourceOf(WebDocument(wide, "http://127.0.0.1/"), 20000);
    EXPECT_EQ(occurrences(wideSource.html, "<tr>"), 10u) << "10 rows of 1000 cells";
    EXPECT_TRUE(wideSource.cut);
    const WebDocument::LayoutSource spanningSource = sourceOf(WebDocument(spanning, "http://127.0.0.1/"), 20000);
    EXPECT_EQ(occurrences(spanningSource.html, "<tr>"), 100u) << "100 rows of 100 cells";
    EXPECT_NE(spanningSource.html.find(R"(<td rowspan="800">)"), std::string::npos) << "spanning the rows that follow";
    EXPECT_TRUE(spanningSource.cut);

    // Once a row is left out, so are all rows after it, in this table and the next.
    const WebDocument::LayoutSource next =
        sourceOf(WebDocument(wide + "</table><p>after</p><table><tr><td>x</td></tr></table>", "http://127.0.0.1/"), 20000);
    EXPECT_EQ(occurrences(next.html, "<tr>"), 10u);
    EXPECT_NE(next.html.find("<p>after</p><table></table>"), std::string::npos) << next.html;
}

TEST_F(WebPageEngineTest, TableGridsMadeByStyleAreBuiltAsFarAsTheyStayWithinTheLimit) {
    // Divs shown as a table's rows and cells, each row with a cell 2 points high (a row of no cells
    // takes no height).
    const std::string styled = "<style>body { margin: 0 } .t { display: table } .r { display: table-row; height: 2px } "
                               ".c { display: table-cell }</style>";
    const std::string row = "<div class=r><div class=c></div></div>";

    // Each grid counted as it is built, whatever made it: a page whose grids cost just the limit is
    // laid out whole; one cell less, and its last row is left out. Spans count only on table cells,
    // where a browser reads them.
    struct Shape {
        const char* name;
        std::string page;
        long cost;       // the grids' cells
        CGFloat height;  // laid out whole
        CGFloat cutHeight;
    };
    for (const Shape& shape : std::vector<Shape>{
             {"a div spanning 1000 columns over 800 rows",
              styled + "<div class=t><div class=r><div class=c colspan=1000></div></div>" + repeated(row, 800) + "</div>",
              801, 801 * 2, 800 * 2},
             {"800 rows of a div spanning all rows",
              styled + "<div class=t>" + repeated("<div class=r><div class=c rowspan=65534></div></div>", 800) + "</div>",
              800, 800 * 2, 799 * 2},
             {"paragraphs shown as cells spanning 1000 columns, in a table of their own",
              "<style>body { margin: 0 } p { display: table-cell; height: 2px; margin: 0 }</style>" + repeated("<p colspan=1000></p>", 200),
              200, 2, 0},
             {"table rows shown as cells spanning 1000 columns",
              "<style>body { margin: 0 } table { border-spacing: 0 } tr { display: table-cell; height: 2px }</style><table>" +
                  repeated("<tr colspan=1000></tr>", 100) + "</table>",
              100, 2, 0},
             {"a row of 500 cells shown as rows, in a table of their own",
              "<style>body { margin: 0 } table { border-spacing: 0 } td { display: table-row; height: 2px }</style><table><tr>" +
                  repeated("<td><b></b>", 500) + "</table>",
              1 + 500, 1000, 998},
         }) {
        SCOPED_TRACE(shape.name);
        WebPageLimits limits;
        limits.tableCells = shape.cost;
        const auto whole = layOut(shape.page, limits);
        EXPECT_EQ(whole->size().height, shape.height);
        EXPECT_FALSE(whole->cut());
        limits.tableCells = shape.cost - 1;
        const auto cut = layOut(shape.page, limits);
        EXPECT_EQ(cut->size().height, shape.cutHeight);
        EXPECT_TRUE(cut->cut());
    }

    // A row of 400 cells over 400 rows of one, each row padded to 400 cells: 50 rows fill the 20,000
    // cells. What follows the table stays, but for the rows of a later table.
    const std::string wide = styled + "<div class=t><div class=r>" + repeated("<div class=c></div>", 400) + "</div>" +
                             repeated(row, 400) + "</div><p style='margin: 0; height: 7px'></p><div class=t>" + row + "</div>";
    const auto bounded = layOut(wide);
    EXPECT_EQ(bounded->size().height, 50 * 2 + 7);
    EXPECT_TRUE(bounded->cut());


    // Ordinary tables are laid out as if there were no limit.
    std::string spec = "<table border=1>";
    for (int i = 0; i < 40; ++i) spec += "<tr><th>尺码 " + std::to_string(i) + "</th><td>Wool blend, 羊毛混纺 S/M/L</td></tr>";
    spec += "</table>";
    std::string hundred = "<table width='100%'>";
    for (int i = 0; i < 100; ++i) hundred += "<tr><td>" + std::to_string(i) + "</td><td colspan=2>¥99.00</td></tr>";
    hundred += "</table>";
    WebPageLimits unbounded;
    unbounded.tableCells = 1'000'000'000;
    for (const std::string& page : {
             spec,
             hundred,
             "<table align='center'><tr><td>" + repeated("秋季新款羊毛大衣，限时特惠。", 40) + "</td></tr></table>",
             "<table align='center'><tr><td>" + spec + "</td><td rowspan=3>" + hundred + "</td></tr></table>",
             std::string("<style>.t { display: table } .r { display: table-row } .c { display: table-cell; padding: 4px }</style>"
                         "<div class=t><div class=r><div class=c>Size</div><div class=c>M</div></div>"
                         "<div class=r><div class=c>Colour</div><div class=c>红色</div></div>"
                         "<div class=r><div class=c>Price</div><div class=c>¥199.00</div></div></div>"),
         }) {
        SCOPED_TRACE(page.substr(0, 60));
        const auto layout = layOut(page);
        EXPECT_FALSE(layout->cut());
        EXPECT_GT(layout->size().height, 0);
        EXPECT_EQ(layout->size().height, layOut(page, unbounded)->size().height);
    }
}

TEST_F(WebPageEngineTest, APictureWhoseBoxIsFixedIsNotWaitedFor) {
    // Pictures whose box their size does not change (an <img> given its width and height, by its
    // attributes or its style; a background given its size) are laid out and drawn before they come
    // as after; the others are waited for, a picture also shown without its size given among them.
    const std::string page = R"(<body style="margin: 0">
        <img src="fixed.png" width="50" height="40" style="display: block">
        <img src="styled.png" style="display: block; width: 50px; height: 40px">
        <img src="wide.png" width="50" style="display: block">
        <img src="plain.png" style="display: block">
        <img src="twice.png" width="50" height="40"><img src="twice.png">
        <div style="background: url(tile.png) repeat; background-size: 8px 6px; height: 10px"></div>
        <div style="background: url(cover.png); background-size: cover; height: 10px"></div>
        <div style="background: url(own.png); height: 10px"></div></body>)";
    const auto engine = layOut(page);
    const WebPageAnswer before = engine->answer();
    std::vector<std::string> awaited = before.awaitedPictures;
    std::sort(awaited.begin(), awaited.end());
    const std::string at = "http://127.0.0.1/";
    EXPECT_EQ(awaited, (std::vector<std::string>{at + "cover.png", at + "own.png", at + "plain.png", at + "twice.png", at + "wide.png"}));
    EXPECT_EQ(before.resources.size(), 8u) << "every picture is still loaded";
    const auto tiled = std::find_if(before.drawing.backgrounds.begin(), before.drawing.backgrounds.end(),
                                    [&](const WebDrawingList::Background& bg) {
                                        return bg.picture != WebDrawingList::kNoPicture && before.drawing.pictures[bg.picture] == at + "tile.png";
                                    });
    ASSERT_NE(tiled, before.drawing.backgrounds.end());
    EXPECT_EQ(tiled->tile.width, 8);
    EXPECT_EQ(tiled->tile.height, 6);

    // Once they come, at sizes of their own, the page is laid out and drawn as it was.
    WebPageRequest arrived = request(page);
    arrived.page = before.page;
    arrived.pictureSizes = {{at + "fixed.png", 500, 400}, {at + "styled.png", 30, 90}, {at + "tile.png", 100, 100}};
    engine->update(arrived);
    const WebPageAnswer after = engine->answer();
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.drawing, before.drawing);
}

TEST_F(WebPageEngineTest, WhiteSpaceKeptInATableIsLaidOutAsInABlock) {
    // A cell of specifics a line each, as editors keep them: as tall in a table whose cell, row, row
    // group or table keeps its white space, by its style or by a rule naming it, as in a block that
    // does.
    const std::string lines = "\n颜色：红色\n尺码：M  L\n\n  面料：羊毛 70%\n";
    const std::string sheet = "<style>body { margin: 0 } table { border-spacing: 0 } td, th { padding: 0; font-weight: normal }</style>";
    for (const std::string value : {"pre", "pre-wrap", "pre-line"}) {
        SCOPED_TRACE(value);
        const std::string style = "white-space: " + value;
        const CGFloat block = layOut(sheet + "<div style='" + style + "'>" + lines + "</div>")->size().height;
        ASSERT_GE(block, 3 * layOut(sheet + "<div>" + lines + "</div>")->size().height);
        for (const std::string& table : {
                 "<table><tr><td style='" + style + "'>" + lines + "</td></tr></table>",
                 "<table><tr style='" + style + "'><td>" + lines + "</td></tr></table>",
                 "<table><tbody style='" + style + "'><tr><td>" + lines + "</td></tr></tbody></table>",
                 "<table style='" + style + "'>\n  <tr>\n    <td>" + lines + "</td>\n  </tr>\n</table>",
                 "<table><td style='" + style + "'>" + lines + "</td></table>",
                 "<style>th { " + style + " }</style><table><tr><th>" + lines + "</th></tr></table>",
                 "<style>tr { " + style + " }</style><table><tr><td>" + lines + "</td></tr></table>",
                 "<style>.spec { " + style + " }</style><table class='spec'>\n<tr><td>" + lines + "</td></tr>\n</table>",
             }) {
            SCOPED_TRACE(table);
            EXPECT_EQ(layOut(sheet + table)->size().height, block);
        }
    }
}

// A colour emoji on a page is drawn in its colours at every size, as a label draws it: from 24 points
// up, at two pixels a point, the page's other text is filled from outlines.
TEST_F(WebPageEngineTest, AColourEmojiIsDrawnInItsColoursAtEverySize) {
    for (const int size : {16, 24, 25, 60, 200}) {
        SCOPED_TRACE(size);
        const auto engine = layOut("<body style='margin: 0; font-size: " + std::to_string(size) + "px'>\U0001F600</body>");
        const PagePicture picture = draw(*engine);
        const int pixelsAnEm = 2 * size;
        EXPECT_GT(picture.count(CGRectMake(0, 0, 320, 480), isEmojiYellow), pixelsAnEm * pixelsAnEm / 4) << "a yellow face";
    }
}

// Text operations of an answer as lines: by their top, each line's in order across.
std::map<int32_t, std::vector<WebDrawingList::Operation>> textLines(const WebDrawingList& list) {
    std::map<int32_t, std::vector<WebDrawingList::Operation>> lines;
    for (const auto& op : list.operations)
        if (op.kind == WebDrawingList::Kind::Text) lines[op.box.y].push_back(op);
    for (auto& [top, ops] : lines)
        std::sort(ops.begin(), ops.end(), [](const auto& a, const auto& b) { return a.box.x < b.box.x; });
    return lines;
}

// Byte offsets where the text's grapheme clusters start, as Unicode's segmentation finds them.
std::set<size_t> clusterStarts(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* clusters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    ubrk_setUText(clusters, utf8, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::set<size_t> starts;
    for (int32_t at = ubrk_first(clusters); at != UBRK_DONE; at = ubrk_next(clusters)) starts.insert(static_cast<size_t>(at));
    ubrk_close(clusters);
    utext_close(utf8);
    return starts;
}

TEST_F(WebPageEngineTest, RowsOfEmojiWrapWithinThePageEachKeptWhole) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::string technologist = "\U0001F469\U0001F3FD\u200D\U0001F4BB";   // a skin tone, a joiner
    const std::string heart = "\u2764\uFE0F";
    const std::string flags = "\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1FA\U0001F1F8";
    const std::string festive = "\U0001F525\U0001F389\U0001F6CD\uFE0F\U0001F4AF\U0001F9E7\U0001F381";
    for (const auto& [name, row] : std::vector<std::pair<std::string, std::string>>{
             {"a run of 40", repeated("\U0001F525", 40)},
             {"ZWJ families", repeated(family + technologist + heart, 12)},
             {"flags", repeated(flags, 10)},
             {"emoji between ideographs", repeated("限时特惠" + repeated(festive, 3) + "新品上市", 4)},
             {"keycaps", repeated("1\uFE0F\u20E32\uFE0F\u20E3#\uFE0F\u20E3*\uFE0F\u20E3\u0030\u20E3", 6)},
             {"marked ideographs", repeated("\u845B\U000E0100\u57CE\u4E8C\uFE0F\u4E00\u0301\uFF0C\uFE0F", 12)},
         }) {
        SCOPED_TRACE(name);
        const WebPageAnswer answer = layOut("<body style='font-size: 16px'>" + row + "</body>")->answer();
        const auto lines = textLines(answer.drawing);
        EXPECT_GE(lines.size(), 3u) << "wrapped";
        const std::set<size_t> clusters = clusterStarts(row);
        std::string drawn;
        for (const auto& [top, ops] : lines) {
            for (const auto& op : ops) {
                EXPECT_LE(op.box.x + op.box.width, 320) << "past the edge, at " << top;
                EXPECT_TRUE(clusters.contains(drawn.size())) << "a cluster cut at byte " << drawn.size();
                const std::string_view text = answer.drawing.textOf(op);
                // Placed as wide as it draws (each piece's width rounded to a point): no gap after it,
                // nor an overlap.
                const auto& font = answer.drawing.fonts[op.index];
                NSTextAttributes attributes;
                attributes.font = UIFont::fontWithName(font.faceName, font.points);
                const CGFloat width = TextLayout(NSAttributedString(std::string(text), attributes)).size().width;
                const auto inside = std::distance(clusters.lower_bound(drawn.size()), clusters.lower_bound(drawn.size() + text.size()));
                EXPECT_NEAR(op.box.width, width, 1 + inside / 2.0) << text;
                drawn += text;
            }
        }
        EXPECT_EQ(drawn, row);
    }
}

TEST_F(WebPageEngineTest, LongRunsOfTextAreDrawnInBoundedPiecesWhereTheWholeWouldBe) {
    const auto ideographs = [](int count) { return repeated("好", count); };
    std::string word;
    while (word.size() < 250'000) word += "Woolblend";
    const std::string accented = "x" + repeated("e\xCC\x81", 600);   // e and a combining acute
    // Links show where the layout placed each line's text: as wide as it measured it.
    const std::string sheet = "<style>a { text-decoration: none }</style>";
    for (const auto& [name, page, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"20,000 ideographs that do not wrap", "<a href='/x' style='white-space: nowrap'>" + ideographs(20'000) + "</a>",
              ideographs(20'000)},
             {"a 250 KB word", "<a href='/x'>" + word + "</a>", word},
             {"ten <pre> lines of 2,000 ideographs", "<pre><a href='/x'>" + repeated(ideographs(2'000) + "\n", 10) + "</a></pre>",
              ideographs(20'000)},
             {"a word of 600 accented letters", "<a href='/x'>" + accented + "</a>", accented},
         }) {
        SCOPED_TRACE(name);
        const WebPageAnswer answer = layOut(sheet + page)->answer();
        const WebDrawingList& list = answer.drawing;
        std::string drawn;
        size_t runs = 0;
        for (const auto& op : list.operations) {
            if (op.kind != WebDrawingList::Kind::Text) continue;
            const std::string_view run = list.textOf(op);
            const auto characters = std::count_if(run.begin(), run.end(), [](char c) { return (c & 0xC0) != 0x80; });
            EXPECT_LE(characters, 256) << "run " << runs;
            EXPECT_LE(op.box.width, WebPageLimits::kMostRunWidth) << "run " << runs;
            EXPECT_NE(run.substr(0, 2), "\xCC\x81") << "a mark apart from its letter, run " << runs;
            drawn += run;
            ++runs;
        }
        EXPECT_EQ(drawn, text);
        EXPECT_GT(runs, 1u);

        // Each line's runs lie one after another, from where its text starts to where it ends.
        const auto lines = textLines(list);
        ASSERT_EQ(lines.size(), answer.linkAreas.size());
        for (const auto& area : answer.linkAreas) {
            const auto line = lines.find(area.area.y);
            ASSERT_NE(line, lines.end()) << "a line at " << area.area.y;
            int32_t x = area.area.x;
            for (const auto& op : line->second) {
                EXPECT_EQ(op.box.x, x);
                EXPECT_EQ(op.box.height, area.area.height);
                x = op.box.x + op.box.width;
            }
            EXPECT_EQ(x, area.area.x + area.area.width);
        }
    }
}

// The drawing list as it would be with each of `runs` (the page's runs of text, in the order they are
// drawn) one operation: its pieces, which follow one another in the list, put together again, drawn
// from the left edge of the leftmost (the last of a run from right to left).
WebDrawingList drawnInOneGo(const WebDrawingList& list, const std::vector<std::string>& runs) {
    WebDrawingList whole = list;
    whole.operations.clear();
    size_t run = 0;
    for (size_t i = 0; i < list.operations.size(); ++i) {
        WebDrawingList::Operation op = list.operations[i];
        if (op.kind == WebDrawingList::Kind::Text && run < runs.size()) {
            std::string text(list.textOf(op));
            int32_t right = op.box.x + op.box.width;
            for (size_t next = i + 1; text != runs[run] && next < list.operations.size(); ++next) {
                const auto& piece = list.operations[next];
                if (piece.kind != WebDrawingList::Kind::Text || piece.text != op.text + op.textLength) break;
                text += list.textOf(piece);
                right = std::max(right, piece.box.x + piece.box.width);
                if (piece.box.x < op.box.x) {
                    op.box.x = piece.box.x;
                    op.lead = piece.lead;
                }
                op.textLength += piece.textLength;
                i = next;
            }
            op.box.width = right - op.box.x;
            EXPECT_EQ(text, runs[run]) << "the pieces of run " << run << " follow one another";
            ++run;
        }
        whole.operations.push_back(op);
    }
    EXPECT_EQ(run, runs.size()) << "every run drawn";
    return whole;
}

TEST_F(WebPageEngineTest, WideRunsAreDrawnInPiecesAsTheyAreInOneGo) {
    // Each piece of a run wider than an operation spans lies where its glyphs lie in the run drawn
    // whole (between whole points, in the text library's own units), so the app's tiles are the
    // same, pixel for pixel, whichever it draws; a tile draws only the pieces it shows.
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> runs;   // as one operation each they would be drawn
        // The pieces, where a run is cut only between letters that do not join, however wide they
        // are; none given: each piece no wider than an operation spans.
        std::vector<std::string> pieces;
    };
    const std::string big = "<body style='margin: 0; white-space: nowrap; font-size: ";
    const std::vector<Case> cases = {
        {"ideographs at 480 points", big + "480px'>\u4e00\u4e8c\u4e09\u56db\u4e94\u516d", {"一二三四五六"}, {}},
        {"Latin words at 400 points", big + "400px'>minimum<br>summit<br>unison", {"minimum", "summit", "unison"}, {}},
        // Letters and a mark that joins the one before it, a sign from another face, then ideographs
        // and a word after them on the same line.
        {"a mixed run at 300 points", big + "300px'>cre\xCC\x80me\xE2\x9C\x93\xE2\x84\x96\xE5\xA5\xBD\xE7\x9A\x84minimum",
         {"cre\xCC\x80me\xE2\x9C\x93\xE2\x84\x96", "\xE5\xA5\xBD\xE7\x9A\x84", "minimum"}, {}},
        // From right to left: Arabic letters joined to those on either side, cut only after the alef,
        // which joins none after it; Hebrew letters side by side, some pairs kerned.
        {"Arabic words at 160 points", big + "160px'>مستشفيات<br>مستشفيات", {"مستشفيات", "مستشفيات"},
         {"مستشفيا", "ت", "مستشفيا", "ت"}},
        {"Hebrew words at 96 and 200 points", big + "96px'>בבית־החולים<br><span style='font-size: 200px'>ירושלים אוניברסיטאות</span>",
         {"בבית־החולים", "ירושלים ", "אוניברסיטאות"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = std::make_shared<const WebPageAnswer>(layOut(c.page)->answer());
        const WebDrawingList& list = answer->drawing;
        int32_t right = 0;
        std::vector<std::string> texts;
        for (const auto& op : list.operations) {
            if (op.kind != WebDrawingList::Kind::Text) continue;
            if (c.pieces.empty()) {
                EXPECT_LE(op.box.width, WebPageLimits::kMostRunWidth) << list.textOf(op);
            }
            right = std::max(right, op.box.x + op.box.width);
            texts.emplace_back(list.textOf(op));
        }
        if (!c.pieces.empty()) {
            EXPECT_EQ(texts, c.pieces);
        }
        const auto whole = std::make_shared<const WebDrawingList>(drawnInOneGo(list, c.runs));
        EXPECT_GT(texts.size(), c.runs.size()) << "the runs are drawn in pieces";

        // Tiles of the app's size at twice a point, over all the runs.
        const auto none = [](const std::string&, CGSize, CGRect) { return std::shared_ptr<UIImage>(); };
        WebPagePainter pieces(std::shared_ptr<const WebDrawingList>(answer, &list), none);
        WebPagePainter inOneGo(whole, none);
        size_t inked = 0;
        for (CGFloat top = 0; top < answer->height; top += 256) {
            for (CGFloat left = 0; left < right; left += 320) {
                const CGRect tile = CGRectMake(left, top, 320, 256);
                const auto paint = [&](WebPagePainter& painter) {
                    CGContext context(tile.size, false, 2);
                    context.translateCTM(-left, -top);
                    painter.paint(context, tile);
                    return std::pair(context.bgraPixels(), inkBounds(context).has_value());
                };
                const auto drawn = paint(pieces);
                const auto expected = paint(inOneGo);
                inked += expected.second;
                EXPECT_TRUE(drawn.first == expected.first) << "the tile at " << left << ", " << top;
            }
        }
        EXPECT_GT(inked, 4u);
    }
}

}  // namespace
