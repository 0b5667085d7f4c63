/*
 * Checks that page requests and answers turn into bytes and back without change, and that the
 * reader refuses what it must. WebPageWire::frame() writes a header and a message, messageOf()
 * takes the header off, and readRequest() or readAnswer() gives back the value or nothing. One
 * full answer, whose operations point into its tables by index, is the start for the round trip,
 * for messages cut at each length and for answers with one value spoiled. frame() also cuts an
 * answer that is too large to be read, so spoiled answers go through frameAsIs() instead, and
 * keptFirst() compares what a cut leaves with the answer it was made from.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webpage/WebPageWire.h"

namespace {

// An answer with something in every table, every kind of operation among its operations.
WebPageAnswer fullAnswer() {
    WebPageAnswer answer;
    answer.page = 7;
    answer.width = 320;
    answer.height = 1234;
    answer.cut = true;
    answer.title = "秋季新款 Store";
    // The second script is empty, as is the second link's text below: an entry of no bytes still
    // has to come back as an entry.
    answer.inlineScripts = {"var a = 1;", ""};
    answer.links = {{"/next.html", "Next 下一页"}, {"#top", ""}};
    // Each area starts with the index of its link, so 0 and 1 are the valid ones here. The second
    // box starts left of the page, at -5, so coordinates have to keep their sign.
    answer.linkAreas = {{0, {0, 240, 320, 30}}, {1, {-5, 3, 10, 10}}};
    answer.resources = {{WebPageAnswer::ResourceKind::Picture, "http://127.0.0.1/a.png"},
                        {WebPageAnswer::ResourceKind::StyleSheet, "http://127.0.0.1/a.css"}};
    answer.awaitedPictures = {"http://127.0.0.1/a.png"};
    WebDrawingList& list = answer.drawing;
    list.fonts = {{"Helvetica-Regular", 16, 0, 15, 4}, {"PingFangSC-Bold", 24, WebDrawingList::Underline, 22, 6}};
    list.pictures = {"http://127.0.0.1/a.png"};
    // Operations point into this text by byte, not by character: "Spring sale" takes 11 bytes and
    // the two ideographs 3 each, 17 in all. The text operations below take bytes 0 to 5, "Spring",
    // and 11 to 16, "春季".
    list.texts = "Spring sale春季";
    list.backgrounds = {{{4, 4, 4, 4, 4, 4, 4, 4}, 0, {0, 0, 100, 50}, {0, 0, 20, 20}, WebDrawingList::Repeat::AcrossOnly, false},
                        {{}, WebDrawingList::kNoPicture, {0, 0, 320, 480}, {}, WebDrawingList::Repeat::Both, true}};
    WebDrawingList::Borders borders;
    // Sides 1 and 2 keep their defaults. The refusal test later spoils the style of side 1, so a
    // style has to be valid even on a side that nothing here sets.
    borders.sides[0] = {2, WebDrawingList::BorderStyle::Dashed, {255, 0, 0, 255}};
    borders.sides[3] = {1, WebDrawingList::BorderStyle::Solid, {0, 0, 255, 255}};
    list.borders = {borders};
    list.clipCorners = {{}, {8, 8, 0, 0, 0, 0, 8, 8}};
    using Kind = WebDrawingList::Kind;
    // The refusal test spoils these by position: 0 and 2 are backgrounds, 1 the clip, 3 the
    // borders, 4 the disc, 5 the marker with a picture, 6 and 7 the texts. An operation added
    // before the end shifts those positions, and the changes there have to follow.
    list.operations = {
        {Kind::Background, 0, 1, {0, 0, 320, 480}, {255, 255, 255, 255}, 0, 0},
        {Kind::Clip, WebDrawingList::Across | WebDrawingList::Down, 1, {10, 10, 100, 100}, {}, 0, 0},
        {Kind::Background, 0, 0, {0, 0, 100, 50}, {255, 136, 0, 255}, 0, 0},
        {Kind::Borders, 0, 0, {0, 0, 100, 50}, {}, 0, 0},
        {Kind::ListMarker, static_cast<uint8_t>(WebDrawingList::Marker::Disc), WebDrawingList::kNoPicture, {5, 5, 6, 6}, {0, 0, 0, 255}, 0, 0},
        {Kind::ListMarker, static_cast<uint8_t>(WebDrawingList::Marker::Other), 0, {5, 25, 6, 6}, {0, 0, 0, 255}, 0, 0},
        {Kind::Text, 0, 0, {0, 0, 40, 20}, {34, 34, 34, 255}, 0, 6},
        {Kind::Text, 0, 1, {40, 0, 40, 20}, {0, 0, 238, 255}, 11, 6},
        {Kind::EndClip, 0, 0, {}, {}, 0, 0},
    };
    list.operations[7].lead = 517;   // a piece of a run, starting between whole points
    return answer;
}

// The readers take a message without its header. substr throws if the frame is shorter than the
// header, so this is for whole frames only.
std::string messageOf(const std::string& frame) { return frame.substr(WebPageWire::kHeaderBytes); }

// Overwrites four bytes in place, lowest byte first, the order the wire's counts are in: 4097, or
// 0x1001, becomes 01 10 00 00. The string has to reach at least to at + 4, as nothing here makes
// it longer.
void setU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

TEST(WebPageWireTest, RequestsAndAnswersReadBackAsTheyWereWritten) {
    WebPageRequest request;
    request.page = 99;
    request.URL = "http://127.0.0.1/shop/page.html";
    request.encoding = "gbk";
    // The length is given because the markup holds a null byte: built from the literal alone, the
    // string would end after "<p>a", 4 bytes instead of 10, and the test would not show that nulls
    // survive.
    request.html = std::string("<p>a\0b</p>", 10);
    request.viewportWidth = 320;
    request.viewportHeight = 480;
    request.screenScale = 3;
    request.limits.elements = 7;
    request.limits.cpuSeconds = 0.25;
    request.limits.pageCpuSeconds = 2.5;
    request.limits.tableCells = 99;
    request.cutShort = true;
    request.styleSheets = {{"http://127.0.0.1/a.css", "p { color: red }"}, {"http://127.0.0.1/b.css", ""}};
    request.pictureSizes = {{"http://127.0.0.1/a.png", 60, 30.5}};
    const std::string frame = WebPageWire::frame(request);
    // frameLength() reads the header at the start of the frame and gives the bytes that follow it,
    // so the header does not count itself.
    EXPECT_EQ(WebPageWire::frameLength(frame.data()), frame.size() - WebPageWire::kHeaderBytes);
    EXPECT_EQ(WebPageWire::readRequest(messageOf(frame)), request);

    const WebPageAnswer answer = fullAnswer();
    const std::string answerFrame = WebPageWire::frame(answer);
    EXPECT_EQ(WebPageWire::frameLength(answerFrame.data()), answerFrame.size() - WebPageWire::kHeaderBytes);
    EXPECT_EQ(WebPageWire::readAnswer(messageOf(answerFrame)), answer);
    EXPECT_EQ(WebPageWire::readAnswer(messageOf(WebPageWire::frame(WebPageAnswer()))), WebPageAnswer());

    // A request is no answer, nor an answer a request.
    EXPECT_FALSE(WebPageWire::readAnswer(messageOf(frame)));
    EXPECT_FALSE(WebPageWire::readRequest(messageOf(answerFrame)));
}

// The app writes a page's markup from its one copy, between the bytes made before and after it: the
// three together are the request's frame.
TEST(WebPageWireTest, ARequestFramedAroundItsMarkupIsTheRequestFramedWhole) {
    for (const std::string& html : {std::string(), std::string("<p>秋季</p>"), std::string(300'000, 'x')}) {
        WebPageRequest request;
        request.page = 5;
        request.URL = "http://127.0.0.1/goods/1.html";
        request.encoding = "utf-8";
        // Markup already in the request must not reach the bytes before or after: were it written,
        // or its 8 bytes counted in place of html.size(), the joined parts would differ from the
        // whole frame.
        request.html = "left out";
        request.styleSheets = {{"http://127.0.0.1/a.css", "p { color: red }"}};
        request.pictureSizes = {{"http://127.0.0.1/a.png", 60, 30}};
        // Only the markup's size is handed over. The bytes before it have to announce lengths that
        // include markup the call has not seen, which is why the size must be exactly that of what
        // is written between the parts.
        const auto parts = WebPageWire::frameAround(request, html.size());
        request.html = html;
        EXPECT_EQ(parts.before + html + parts.after, WebPageWire::frame(request)) << html.size();
    }
}

TEST(WebPageWireTest, AnAnswerCutShortOrWithBytesLeftOverIsRefused) {
    const std::string message = messageOf(WebPageWire::frame(fullAnswer()));
    // Tries each shorter length from 0 up, so a cut falls inside counts, strings and numbers as
    // well as between entries.
    for (size_t length = 0; length < message.size(); ++length)
        EXPECT_FALSE(WebPageWire::readAnswer(message.substr(0, length))) << "cut at " << length;
    // The null is added as a character. As a string literal, "\0" would add nothing, and the
    // message would still be a good one.
    EXPECT_FALSE(WebPageWire::readAnswer(message + '\0'));
}

TEST(WebPageWireTest, AnAnswerWhoseValuesAreNotOnesTheAppDrawsIsRefused) {
    const WebPageAnswer good = fullAnswer();
    // The unchanged answer has to be accepted first; otherwise each refusal below could come from
    // something other than the value changed.
    ASSERT_TRUE(WebPageWire::readAnswer(messageOf(WebPageWire::frame(good))));
    // Each function spoils one value of a fresh copy, and its name is printed when the answer is
    // accepted after all. Many indices are set just past their table: the full answer has two
    // links, 0 and 1, so an area of link 2 points at none.
    const std::vector<std::pair<const char*, std::function<void(WebPageAnswer&)>>> changes = {
        {"a height that is not a number", [](WebPageAnswer& a) { a.height = std::nan(""); }},
        {"a negative width", [](WebPageAnswer& a) { a.width = -1; }},
        {"a height past what a layout holds", [](WebPageAnswer& a) { a.height = 1e12; }},
        {"an area of a link that is not there", [](WebPageAnswer& a) { a.linkAreas[0].link = 2; }},
        {"a face at no size", [](WebPageAnswer& a) { a.drawing.fonts[0].points = 0; }},
        {"a face larger than any drawn", [](WebPageAnswer& a) { a.drawing.fonts[0].points = 100'000; }},
        {"a decoration that is none", [](WebPageAnswer& a) { a.drawing.fonts[0].decoration = 8; }},
        {"a face whose ascent dwarfs it", [](WebPageAnswer& a) { a.drawing.fonts[0].ascent = 1'000'000; }},
        {"text in a face that is not there", [](WebPageAnswer& a) { a.drawing.operations[6].index = 2; }},
        {"text past the list's text", [](WebPageAnswer& a) { a.drawing.operations[7].textLength = 1000; }},
        {"text starting past the list's text", [](WebPageAnswer& a) { a.drawing.operations[7].text = UINT32_MAX; }},
        {"text starting a whole point past its box", [](WebPageAnswer& a) { a.drawing.operations[7].lead = WebDrawingList::kLeadUnits; }},
        {"a background that is not there", [](WebPageAnswer& a) { a.drawing.operations[2].index = 5; }},
        {"a background's picture that is not there", [](WebPageAnswer& a) { a.drawing.backgrounds[0].picture = 1; }},
        {"borders that are not there", [](WebPageAnswer& a) { a.drawing.operations[3].index = 1; }},
        {"a marker's picture that is not there", [](WebPageAnswer& a) { a.drawing.operations[5].index = 1; }},
        {"a marker of no kind", [](WebPageAnswer& a) { a.drawing.operations[4].detail = 9; }},
        {"a clip's corners that are not there", [](WebPageAnswer& a) { a.drawing.operations[1].index = 2; }},
        {"a clip of other bounds", [](WebPageAnswer& a) { a.drawing.operations[1].detail = 4; }},
        {"an operation of no kind", [](WebPageAnswer& a) { a.drawing.operations[0].kind = static_cast<WebDrawingList::Kind>(7); }},
        {"a border of no style", [](WebPageAnswer& a) { a.drawing.borders[0].sides[1].style = static_cast<WebDrawingList::BorderStyle>(9); }},
        {"a repeat of no kind", [](WebPageAnswer& a) { a.drawing.backgrounds[1].repeat = static_cast<WebDrawingList::Repeat>(4); }},
        {"a resource of no kind", [](WebPageAnswer& a) { a.resources[0].kind = static_cast<WebPageAnswer::ResourceKind>(3); }},
    };
    for (const auto& [name, change] : changes) {
        WebPageAnswer bad = good;
        change(bad);
        // frameAsIs() is needed here, since frame() would mend some of these before the reader saw
        // them: it brings a height of 1e12 down to the most allowed, and leaves out text in a face
        // that is too large.
        EXPECT_FALSE(WebPageWire::readAnswer(messageOf(WebPageWire::frameAsIs(bad)))) << name;
    }

    // A flag that is neither, and counts that claim more than the answer holds or may hold, read from
    // a few bytes without making room for what they claim.
    std::string message = messageOf(WebPageWire::frame(good));
    std::string flag = message;
    flag[4 + 8 + 8 + 8] = 2;   // after the mark, page, width and height: cut
    EXPECT_FALSE(WebPageWire::readAnswer(flag));
    // Where the count of scripts lies: past the mark, page, width, height, the cut flag and the
    // title with its 4-byte length. The title is 18 bytes long, so this is 33 + 18 = 51. A field
    // added before the scripts moves it.
    const size_t scripts = 4 + 8 + 8 + 8 + 1 + 4 + good.title.size();
    // The answer holds two scripts, so even 3 claims one too many: what follows the second script
    // is the next table, not a third script.
    for (const uint32_t claimed : {3u, 4097u, UINT32_MAX}) {
        std::string many = message;
        setU32(many, scripts, claimed);
        EXPECT_FALSE(WebPageWire::readAnswer(many)) << claimed;
    }
    // An answer built by hand: 33 bytes for the mark up to an empty title's length, then a count
    // of 4 bytes for each of the 12 tables, 81 bytes in all. The counts are zero but for the last,
    // that of the operations, which is set at byte 77.
    std::string operations(4 + 8 + 8 + 8 + 1 + 4, '\0');
    setU32(operations, 0, 0x31415750);
    for (int table = 0; table < 12; ++table) operations += std::string(4, '\0');
    setU32(operations, operations.size() - 4, UINT32_MAX);
    EXPECT_FALSE(WebPageWire::readAnswer(operations)) << "four billion operations in no bytes";
    EXPECT_FALSE(WebPageWire::readAnswer(std::string(WebPageWire::kMostAnswerBytes + 1, '\0')));
}

TEST(WebPageWireTest, ARequestWithLimitsOrSizesNoPageHasIsRefused) {
    WebPageRequest good;
    good.URL = "about:blank";
    // Only the address is set, so this also shows that a request's default limits and sizes are
    // ones the reader accepts. The refusals below then come from the one value changed.
    ASSERT_TRUE(WebPageWire::readRequest(messageOf(WebPageWire::frame(good))));
    const std::vector<std::pair<const char*, std::function<void(WebPageRequest&)>>> changes = {
        {"no time at all", [](WebPageRequest& r) { r.limits.cpuSeconds = 0; }},
        {"time without end", [](WebPageRequest& r) { r.limits.cpuSeconds = std::numeric_limits<double>::infinity(); }},
        {"no time at all for the page", [](WebPageRequest& r) { r.limits.pageCpuSeconds = 0; }},
        {"a page's time that is not a number", [](WebPageRequest& r) { r.limits.pageCpuSeconds = std::nan(""); }},
        {"a width that is not a number", [](WebPageRequest& r) { r.viewportWidth = std::nan(""); }},
        {"a screen at no scale", [](WebPageRequest& r) { r.screenScale = 0; }},
        {"a picture of negative size", [](WebPageRequest& r) { r.pictureSizes = {{"http://x/a.png", -1, 2}}; }},
    };
    for (const auto& [name, change] : changes) {
        WebPageRequest bad = good;
        change(bad);
        EXPECT_FALSE(WebPageWire::readRequest(messageOf(WebPageWire::frame(bad)))) << name;
    }
}

// Whether the kept operations are the first of the whole list's, each drawing what it drew: its box,
// colour and detail, and its text, face, picture, background, borders or corners.
::testing::AssertionResult keptFirst(const WebDrawingList& kept, const WebDrawingList& whole) {
    using Kind = WebDrawingList::Kind;
    if (kept.operations.size() > whole.operations.size()) return ::testing::AssertionFailure() << "more than there were";
    for (size_t i = 0; i < kept.operations.size(); ++i) {
        // The two lists may number their tables differently, so an index is not compared but
        // followed, each in its own list. The lookups are unchecked: kept has to have come through
        // readAnswer(), which refuses an index outside its table.
        const auto& a = kept.operations[i];
        const auto& b = whole.operations[i];
        bool same = a.kind == b.kind && a.detail == b.detail && a.box == b.box && a.color == b.color;
        if (same && a.kind == Kind::Text)
            same = kept.textOf(a) == whole.textOf(b) && kept.fonts[a.index] == whole.fonts[b.index];
        if (same && a.kind == Kind::Background) {
            // A copy, because its picture index is replaced below. The pictures are compared by
            // address first; then the index is made equal, so that == judges the rest of the
            // background alone.
            WebDrawingList::Background background = kept.backgrounds[a.index];
            const WebDrawingList::Background& was = whole.backgrounds[b.index];
            // Both must have a picture or both lack one. This comes first, as kNoPicture is no
            // place in the pictures and must not be looked up.
            same = (background.picture == WebDrawingList::kNoPicture) == (was.picture == WebDrawingList::kNoPicture) &&
                   (was.picture == WebDrawingList::kNoPicture || kept.pictures[background.picture] == whole.pictures[was.picture]);
            background.picture = was.picture;
            same = same && background == was;
        }
        if (same && a.kind == Kind::Borders) same = kept.borders[a.index] == whole.borders[b.index];
        if (same && a.kind == Kind::Clip) same = kept.clipCorners[a.index] == whole.clipCorners[b.index];
        if (same && a.kind == Kind::ListMarker && a.index != WebDrawingList::kNoPicture)
            same = kept.pictures[a.index] == whole.pictures[b.index];
        if (!same) return ::testing::AssertionFailure() << "operation " << i << " draws something else";
    }
    return ::testing::AssertionSuccess();
}

// Each case goes past some limit, and what frame() writes must still be small enough, be accepted,
// be marked as cut and begin with the same operations as the whole.
TEST(WebPageWireTest, AnAnswerPastWhatTheAppReadsIsWrittenCutToItAndReadsBack) {
    using Kind = WebDrawingList::Kind;
    struct Case {
        const char* name;
        std::function<void(WebPageAnswer&)> make;
        size_t operationsKept;   // SIZE_MAX: as many as fit the answer's bytes
    };
    // The background is added before its operation, whose index is the table's new size less one.
    const auto background = [](WebDrawingList& list, uint32_t picture) {
        list.backgrounds.push_back({{}, picture, {0, 0, 10, 10}, {0, 0, 10, 10}, WebDrawingList::Repeat::None, false});
        list.operations.push_back({Kind::Background, 0, static_cast<uint32_t>(list.backgrounds.size() - 1), {0, 0, 10, 10}, {}, 0, 0});
    };
    // The operation is made before its text is added, so the size of the texts is still where this
    // word begins. For "first", "huge" and "after" in a row, the words begin at 0, 5 and 9.
    const auto word = [](WebDrawingList& list, uint32_t font, const std::string& text, int32_t y) {
        list.operations.push_back({Kind::Text, 0, font, {0, y, 40, 20}, {0, 0, 0, 255}, static_cast<uint32_t>(list.texts.size()),
                                   static_cast<uint32_t>(text.size())});
        list.texts += text;
    };
    const std::vector<Case> cases = {
        {"5,000 pictures",
         [&](WebPageAnswer& a) {
             for (uint32_t i = 0; i < 5000; ++i) {
                 a.drawing.pictures.push_back("http://127.0.0.1/p" + std::to_string(i) + ".png");
                 background(a.drawing, i);
             }
         },
         WebPageWire::kMostPictures},
        {"a marker's picture among 4,097",
         [&](WebPageAnswer& a) {
             for (uint32_t i = 0; i < 4097; ++i) a.drawing.pictures.push_back("http://127.0.0.1/p" + std::to_string(i) + ".png");
             // Only the first and the last of the pictures are drawn, and both operations are to
             // be kept: pictures that nothing draws must not use up the room of those that are
             // drawn.
             background(a.drawing, 0);
             a.drawing.operations.push_back({Kind::ListMarker, 0, 4096, {0, 0, 5, 5}, {}, 0, 0});
         },
         2},
        {"300 faces",
         [&](WebPageAnswer& a) {
             for (uint32_t i = 0; i < 300; ++i) {
                 // Sizes run from 1, as a face at size 0 is refused, and each face differs from
                 // the others, so none can share an entry.
                 a.drawing.fonts.push_back({"Helvetica-Regular", static_cast<int32_t>(i + 1), 0, 1, 1});
                 word(a.drawing, i, "w", static_cast<int32_t>(i));
             }
         },
         WebPageWire::kMostFonts},
        {"a face larger than the app draws",
         [&](WebPageAnswer& a) {
             a.drawing.fonts = {{"Helvetica-Regular", 16, 0, 15, 4}, {"Helvetica-Regular", 100'000, 0, 15, 4}};
             word(a.drawing, 0, "first", 0);
             word(a.drawing, 1, "huge", 20);
             // This word's face is fine, yet only the first operation is kept. The cut ends the
             // drawing at the first operation that cannot be written and does not skip over it, so
             // what is kept is always a beginning.
             word(a.drawing, 0, "after", 40);
         },
         1},
        {"40 MB of text",
         [&](WebPageAnswer& a) {
             a.drawing.fonts = {{"PingFangSC-Regular", 16, 0, 15, 4}};
             const std::string text(10'000, 'x');
             // 4,000 words of 10,000 bytes make 40,000,000 bytes. More than 3,000 words are
             // expected back, but not all, so the answer's bytes run out somewhere past
             // 30,000,000.
             for (int32_t i = 0; i < 4'000; ++i) word(a.drawing, 0, text, i);
         },
         SIZE_MAX},
        {"400,001 operations",
         [&](WebPageAnswer& a) {
             WebDrawingList::Borders borders;
             borders.sides[0] = {1, WebDrawingList::BorderStyle::Solid, {0, 0, 0, 255}};
             a.drawing.borders = {borders};
             // All of these share one entry of borders, so it is the number of operations alone
             // that goes past a limit.
             for (int32_t i = 0; i < 400'001; ++i) a.drawing.operations.push_back({Kind::Borders, 0, 0, {0, i, 5, 5}, {}, 0, 0});
         },
         WebPageWire::kMostOperations},
        {"5,000 scripts, 70,000 links and their areas, 5,000 resources",
         [&](WebPageAnswer& a) {
             a.inlineScripts.assign(5000, "var a = 1;");
             for (uint32_t i = 0; i < 70'000; ++i) {
                 a.links.push_back({"/" + std::to_string(i), "link"});
                 // The areas run against the links: area 0 belongs to link 69,999 and the last
                 // area to link 0. Keeping just the first areas would leave them pointing at links
                 // that were cut. The link can be told from the area's y, as 69,999 - y, which is
                 // checked below.
                 a.linkAreas.push_back({69'999 - i, {0, static_cast<int32_t>(i), 10, 10}});
             }
             for (int i = 0; i < 5000; ++i) {
                 a.resources.push_back({WebPageAnswer::ResourceKind::Picture, "http://127.0.0.1/r" + std::to_string(i)});
                 a.awaitedPictures.push_back("http://127.0.0.1/r" + std::to_string(i));
             }
             background(a.drawing, WebDrawingList::kNoPicture);
         },
         1},
        {"a script of 40 MB and a height past what a layout holds",
         [&](WebPageAnswer& a) {
             a.height = 1e12;
             // The middle script is 41,943,040 bytes. The short one after it would fit, but is
             // expected to go too, since scripts are kept from the first up to the one that does
             // not fit.
             a.inlineScripts = {"var a = 1;", std::string(40u << 20, ' '), "var b = 2;"};
             background(a.drawing, WebDrawingList::kNoPicture);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebPageAnswer whole;
        whole.page = 3;
        whole.width = 320;
        whole.height = 480;
        whole.title = "秋季新款";
        c.make(whole);
        const std::string frame = WebPageWire::frame(whole);
        ASSERT_LE(frame.size() - WebPageWire::kHeaderBytes, WebPageWire::kMostAnswerBytes);
        const auto read = WebPageWire::readAnswer(messageOf(frame));
        // Stops here when nothing was read, since the lines below reach into the answer. It ends
        // the whole test, so the cases after this one do not run.
        ASSERT_TRUE(read) << "refused";
        EXPECT_TRUE(read->cut);
        EXPECT_EQ(read->page, whole.page);
        EXPECT_EQ(read->title, whole.title);
        EXPECT_EQ(read->width, 320);
        EXPECT_EQ(read->height, std::min(whole.height, WebPageLimits::kMostLength));
        if (c.operationsKept == SIZE_MAX) {
            EXPECT_GT(read->drawing.operations.size(), 3'000u) << "the answer's bytes filled";
            EXPECT_LT(read->drawing.operations.size(), whole.drawing.operations.size());
        } else {
            EXPECT_EQ(read->drawing.operations.size(), c.operationsKept);
        }
        EXPECT_TRUE(keptFirst(read->drawing, whole.drawing));

        // The page's own parts, each as far as its table holds and its bytes go: the first of them,
        // and of the links' areas those of the links kept.
        const auto large = std::find_if(whole.inlineScripts.begin(), whole.inlineScripts.end(),
                                        [](const std::string& script) { return script.size() > 1000; });
        // The first large script sets how many are kept: 1 in the last case. Where there is none,
        // large is the end, and the count is all the scripts or the table's most, whichever is
        // less.
        const size_t scripts = std::min<size_t>({static_cast<size_t>(large - whole.inlineScripts.begin()), WebPageWire::kMostScripts});
        EXPECT_EQ(read->inlineScripts,
                  std::vector<std::string>(whole.inlineScripts.begin(), whole.inlineScripts.begin() + static_cast<long>(scripts)));
        // The sizes have to agree before the links are compared, as std::equal is given no end for
        // the second list and would read past it if more links came back than went in.
        ASSERT_EQ(read->links.size(), std::min(whole.links.size(), WebPageWire::kMostLinks));
        EXPECT_TRUE(std::equal(read->links.begin(), read->links.end(), whole.links.begin()));
        // Each link has one area or there are no links at all, so as many areas as links have to
        // remain.
        EXPECT_EQ(read->linkAreas.size(), read->links.size());
        for (const auto& area : read->linkAreas) EXPECT_EQ(area.link, static_cast<uint32_t>(69'999 - area.area.y));
        EXPECT_EQ(read->resources.size(), std::min(whole.resources.size(), WebPageWire::kMostResources));
        EXPECT_EQ(read->awaitedPictures.size(), std::min(whole.awaitedPictures.size(), WebPageWire::kMostResources));
    }
}

}  // namespace
