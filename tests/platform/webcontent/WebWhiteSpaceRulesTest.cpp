/*
 * Checks which elements keep their white space under a page's CSS. Style sheet texts go into a
 * WebWhiteSpaceRules through addStyleSheet, and mayKeep then answers for one element given by tag,
 * id and class list. The second test carries such rules into a page: the document's own style
 * texts fill them, layoutSource writes the HTML by them, and a WebPageEngine is laid out before
 * and after the linked sheet arrives.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webcontent/WebDocument.h"
#include "platform/webcontent/WebPageEngine.h"
#include "platform/webcontent/WebWhiteSpaceRules.h"

namespace {

// The class list is written as in the attribute, names parted by spaces. Their order does not
// count: "b a" matches .a.b, while "coder" does not match .code.
struct Element {
    const char* tag;
    const char* id;
    const char* classes;
};

TEST(WebWhiteSpaceRulesTest, OnlyValuesThatKeepWhiteSpaceKeepItAndOnlyForWhatTheirSelectorsMayStyle) {
    struct Case {
        const char* css;
        std::vector<Element> keep;
        std::vector<Element> collapse;
    };
    // An Element has no ancestors or siblings, so a selector is judged by its last part alone:
    // "div.desc > span#price:hover::after" keeps a lone span with the id price, and the div named
    // on its left collapses. Within one block the last white-space declaration wins, so pre
    // followed by normal collapses.
    const Case cases[] = {
        {"td { white-space: nowrap } p { white-space: normal !important } .x { WHITE-SPACE: Normal }", {},
         {{"td", "", ""}, {"p", "", ""}, {"span", "", "x"}}},
        {"pre, .code { white-space: pre-wrap }", {{"pre", "", ""}, {"div", "", "a code"}, {"PRE", "", ""}},
         {{"div", "", "coder"}, {"p", "", ""}}},
        {"div.desc > span#price:hover::after { white-space: pre-line }", {{"span", "price", ""}},
         {{"span", "other", ""}, {"div", "price", "desc"}}},
        {"ul li + li ~ .a.b[data-x='{ y }'] { color: red; white-space: break-spaces; }", {{"li", "", "b a"}, {"p", "", "a b"}},
         {{"li", "", "a"}}},
        {"/* p { white-space: pre } */ p { white-space: pre; white-space: normal }", {}, {{"p", "", ""}}},
        {"@media screen { @supports (display: grid) { h1 { white-space: pre } } } h2 { color: red }", {{"h1", "", ""}},
         {{"h2", "", ""}}},
        {"@font-face { white-space: pre } @import url(x.css); b { white-space: pre", {{"b", "", ""}}, {{"i", "", ""}}},
        {"* { white-space: pre }", {{"p", "", ""}, {"span", "", ""}}, {}},
        {":root .x, a\\:b { white-space: pre }", {{"p", "", ""}}, {}},   // what is not read here keeps everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        // Fresh rules for each sheet, or the "*" case would make later elements keep their white
        // space too.
        WebWhiteSpaceRules rules;
        rules.addStyleSheet(c.css);
        for (const Element& e : c.keep) EXPECT_TRUE(rules.mayKeep(e.tag, e.id, e.classes)) << e.tag << "#" << e.id << "." << e.classes;
        for (const Element& e : c.collapse) EXPECT_FALSE(rules.mayKeep(e.tag, e.id, e.classes)) << e.tag << "#" << e.id << "." << e.classes;
    }
    EXPECT_TRUE(WebWhiteSpaceRules::declarationsKeep("color: red; white-space : pre-wrap"));
    EXPECT_FALSE(WebWhiteSpaceRules::declarationsKeep("white-space: pre-wrap; white-space: nowrap"));
    // A declaration inside a quoted string is content, not a property.
    EXPECT_FALSE(WebWhiteSpaceRules::declarationsKeep("content: 'white-space: pre'"));
}

// The page's own sheets and those it links to keep white space where they say, and nowhere else.
TEST(WebWhiteSpaceRulesTest, APageKeepsWhiteSpaceWhereItsSheetsKeepItOnly) {
    const std::string page = "<html><head><link rel='stylesheet' href='/more.css'><style>.poem { white-space: pre-line }</style>"
                             "</head><body>\n  <div class='poem'>\n  a\n  b\n</div>\n  <p class='verse'>\n  c\n  d\n</p>\n</body></html>";
    const WebDocument document(page, "http://127.0.0.1/page.html");
    WebWhiteSpaceRules own;
    for (const auto& text : document.styleTexts()) own.addStyleSheet(text);
    const std::string source = document.layoutSource({}, own).html;
    EXPECT_NE(source.find("<div class=\"poem\">\n  a\n  b\n</div>"), std::string::npos) << source;
    EXPECT_NE(source.find("<p class=\"verse\">c d</p>"), std::string::npos) << source;

    // A copy, so that own still describes the page without its linked sheet.
    WebWhiteSpaceRules linked = own;
    linked.addStyleSheet(".verse { white-space: pre }");
    EXPECT_NE(document.layoutSource({}, linked).html.find("<p class=\"verse\">\n  c\n  d\n</p>"), std::string::npos);

    // Laid out: the linked sheet, once it has arrived, keeps the verse's lines apart.
    WebPageRequest request;
    request.page = 1;
    request.URL = "http://127.0.0.1/page.html";
    request.html = page;
    request.viewportWidth = 320;
    request.viewportHeight = 480;
    WebPageEngine engine(request);
    const CGFloat before = engine.size().height;
    // The engine names the linked sheet it lacks, with /more.css already resolved against the
    // page's URL.
    ASSERT_EQ(engine.answer().resources.size(), 1u);
    EXPECT_EQ(engine.answer().resources[0].URL, "http://127.0.0.1/more.css");
    request.styleSheets = {{"http://127.0.0.1/more.css", ".verse { white-space: pre }"}};
    ASSERT_TRUE(engine.reads(request));
    engine.update(request);
    // Collapsed, the verse is the single line "c d". Kept, its text is an empty line, then c, then
    // d: three lines instead of one.
    EXPECT_GT(engine.size().height, before) << "two lines more";
}

}  // namespace
