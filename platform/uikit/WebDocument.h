#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGGeometry.h"

struct _xmlDoc;

// A page as the web view holds it: parsed once, leniently as a browser does (libxml2's HTML parser,
// never reaching the network), and read by the view and by the page's scripts.
//
// No layout engine stands behind it, so the body's height is an estimate at a given width: the body
// is inset 8 points on either side, as a browser's default style has it; text is set 16 points high
// on 20-point lines, a character taking 8 points of the line (16 for a wide one: CJK, kana, hangul,
// full-width forms) and lines breaking wherever the next character does not fit; blocks (paragraphs,
// divisions, headings, list items, table rows and the like) and <br> end a line; a picture stands on
// lines of its own, as high as its height attribute, scaled down with its width attribute when that
// is wider than the body. What is never shown (head, scripts, styles, templates) counts nothing, nor
// does a picture without a height attribute (pictures are not loaded), nor a length that is not a
// finite positive number. No length, and no height, goes past maximumLength.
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

    // The href of the first link whose text, white space collapsed and trimmed, is the given text.
    std::optional<std::string> hrefOfLinkWithText(std::string_view text) const;
    // A reference (absolute, or relative to the page) as the URL a browser would go to: resolved,
    // with what a URL may not hold unescaped percent-escaped. Nothing when it makes no URL.
    std::optional<NSURL> resolve(std::string_view reference) const;

    // The body's estimated height, laid out at the view's width (see above).
    CGFloat estimatedBodyHeight(CGFloat viewWidth) const;

    static constexpr CGFloat bodyMargin = 8;
    static constexpr CGFloat lineHeight = 20;
    static constexpr CGFloat characterWidth = 8;
    static constexpr CGFloat wideCharacterWidth = 16;
    // The largest length a browser's layout holds (WebKit's layout units: 2^25 - 1 pixels).
    static constexpr CGFloat maximumLength = 33'554'431;

private:
    struct FreeDocument {
        void operator()(_xmlDoc* document) const;
    };

    std::string URL_;
    std::unique_ptr<_xmlDoc, FreeDocument> document_;
    std::string title_;
    std::vector<std::string> inlineScripts_;
};
