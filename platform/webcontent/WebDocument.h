#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageLimits.h"

struct _xmlDoc;
class WebWhiteSpaceRules;

// A page as the page process reads it: parsed once, leniently as a browser does (libxml2's HTML
// parser, never reaching the network, keeping the tree at most 256 elements deep), and written again
// for the layout engine.
class WebDocument {
public:
    // url: the page's address, against which its relative links resolve ("about:blank" for none).
    // encoding: the answer's charset; empty to take it from the page's <meta>, else UTF-8.
    WebDocument(std::string_view html, std::string url, const std::string& encoding = {});
    ~WebDocument();
    WebDocument(const WebDocument&) = delete;
    WebDocument& operator=(const WebDocument&) = delete;

    const std::string& URL() const { return URL_; }
    // The first <title>'s text with its white space collapsed and trimmed, as document.title gives it.
    const std::string& title() const { return title_; }
    // The text of every <script> that has no src and is JavaScript, in document order.
    const std::vector<std::string>& inlineScripts() const { return inlineScripts_; }
    // The text of every <style>, in document order.
    const std::vector<std::string>& styleTexts() const { return styleTexts_; }
    // The page's links with an href, in document order (as many as a web view finds by their text).
    const std::vector<WebPageAnswer::Link>& links() const { return links_; }

    // The page again as HTML in UTF-8, for a layout engine to parse (litehtml, which parses it as a
    // browser does): what is never shown or never run here (scripts, templates, frames, comments)
    // left out, white space as a browser lays it out (each run one space, none at the start or end
    // of a line or between block tags), but where the page keeps it (preformatted text, or where the
    // page's styles may keep it: `rules`), and never between a table's rows and cells; spans on table
    // cells alone and held where browsers hold them (colspan 1 to 1000, rowspan 1 to the rows that
    // follow in its section), and the page cut short, its open elements closed, once it has given as
    // many elements or bytes of text as the limits allow. Tables are written as the layout builds
    // their grids, and rows that would take their grids past the limit of table cells left out.
    struct LayoutSource {
        std::string html;
        bool cut = false;     // something was left out for a limit
    };
    LayoutSource layoutSource(const WebPageLimits& limits, const WebWhiteSpaceRules& rules) const;

private:
    struct FreeDocument {
        void operator()(_xmlDoc* document) const;
    };

    std::string URL_;
    std::unique_ptr<_xmlDoc, FreeDocument> document_;
    std::string title_;
    std::vector<std::string> inlineScripts_;
    std::vector<std::string> styleTexts_;
    std::vector<WebPageAnswer::Link> links_;
};
