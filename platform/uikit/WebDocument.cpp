/*
 * Parses an HTML page into a libxml2 tree and answers questions about it from that tree. The
 * constructor parses once and makes one walk to collect the title and the inline scripts; link
 * lookup and height estimation walk the kept tree again on each call, while resolving a reference
 * needs just the page's address. The height comes from Flow, a running tally that is fed the
 * body's nodes in document order and adds a line's height when that line closes. If parsing yields
 * no tree, the title and scripts stay empty, no link is found and the height is 0.
 */
#include "platform/uikit/WebDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

namespace {

using Node = xmlNode;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A run of white space is held back as a flag and written as one space when a further character
// follows, so leading and trailing runs vanish: "  a \n b " gives "a b".
std::string collapseWhiteSpace(std::string_view text) {
    std::string out;
    bool space = false;
    for (unsigned char c : text) {
        if (isSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(c);
    }
    return out;
}

// Folds ASCII letters alone, whatever the locale; bytes of multi-byte UTF-8 characters pass
// unchanged.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool named(const Node* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

// Nothing when the attribute is absent, which callers tell apart from one present but empty.
// xmlGetProp hands over a copy that must be freed here.
std::optional<std::string> attribute(const Node* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string textContent(const Node* node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) return {};
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

// Recursion is safe here: the parser keeps the tree at most 256 elements deep.
template <class Visit>
void forEachElement(Node* node, const Visit& visit) {
    // Visits the given node, then its descendants, then its following siblings, which is document
    // order. The walk can't be stopped early, so callers wanting the first match keep a flag of
    // their own.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        visit(node);
        forEachElement(node->children, visit);
    }
}

// A missing or blank type counts as JavaScript. Otherwise a substring decides, so
// "text/javascript; charset=utf-8" passes while "module" and "application/json" do not.
bool isJavaScript(const Node* script) {
    const std::string type = lowercase(collapseWhiteSpace(attribute(script, "type").value_or("")));
    return type.empty() || type.find("javascript") != std::string::npos || type.find("ecmascript") != std::string::npos;
}

// What a URL may not hold as it stands; a browser escapes it when it follows a link.
std::string escapeForURL(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The percent sign is let through, so escapes already in the reference are not escaped
        // twice. Non-ASCII text goes byte by byte: é, held as C3 A9, becomes %C3%A9.
        if (c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// A size attribute in CSS pixels ("120", "120px"); nothing for a percentage or anything else, and
// nothing for a length that is not finite and positive ("1e999", "nan", "inf" all read as numbers).
// A length past what a browser's layout holds is taken as that much.
std::optional<CGFloat> pixels(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string text = trim(*value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(number) || number <= 0) return std::nullopt;
    // What strtod left unread decides the unit: "12.5px" leaves "px" and is taken, "50%" leaves
    // "%" and is refused, as is "120 px" for its inner space.
    const std::string_view rest(end);
    if (!rest.empty() && rest != "px") return std::nullopt;
    return std::min<CGFloat>(number, WebDocument::maximumLength);
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Table cells are absent, so the cells of one row run on along the same line; br and img are
// handled apart in Flow::element.
const char* const kBlocks[] = {"address", "article", "aside", "blockquote", "body", "caption", "center", "dd",
                               "details", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer",
                               "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "legend", "li",
                               "main", "nav", "ol", "p", "pre", "section", "summary", "table", "tbody",
                               "tfoot", "thead", "tr", "ul"};
const char* const kNeverShown[] = {"head", "script", "style", "template", "noscript", "title", "meta", "link"};

template <size_t N>
bool namedAny(const Node* node, const char* const (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* name) { return named(node, name); });
}

bool isHidden(const Node* node) {
    if (namedAny(node, kNeverShown) || xmlHasProp(node, BAD_CAST "hidden")) return true;
    // Lower case and without white space, the one search below also matches "Display : None".
    std::string style = lowercase(attribute(node, "style").value_or(""));
    std::erase_if(style, [](char c) { return isSpace(static_cast<unsigned char>(c)); });
    return style.find("display:none") != std::string::npos;
}

// Lays the body's content out line by line (see the class comment for the rules).
class Flow {
public:
    // The floor keeps the width positive for a very narrow view, where taking off the margins
    // could go below zero and picture() would scale to a negative height.
    explicit Flow(CGFloat width) : width_(std::max<CGFloat>(width, WebDocument::wideCharacterWidth)) {}

    void element(const Node* node) {
        if (isHidden(node)) return;
        if (named(node, "br")) {
            // On a line with text, br closes it; on an empty one it adds a blank line.
            // "a<br><br>b" thus comes to 20 + 20 + 20 = 60.
            if (used_ > 0) return endLine();
            height_ += WebDocument::lineHeight;
            return;
        }
        if (named(node, "img")) return picture(node);
        const bool block = namedAny(node, kBlocks);
        // Closing an empty line adds nothing, so nested or adjoining blocks cost no extra height.
        if (block) endLine();
        for (const Node* child = node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) element(child);
            else if (child->type == XML_TEXT_NODE && child->content) text(reinterpret_cast<const char*>(child->content));
        }
        if (block) endLine();
    }

    CGFloat height() {
        endLine();
        return std::min(height_, WebDocument::maximumLength);
    }

private:
    void text(std::string_view utf8) {
        for (size_t i = 0; i < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // The mask keeps the lead byte's payload bits: for E3 81 82 it is 0x0F, giving 3, and
            // the two following bytes bring it to U+3042, a wide character.
            char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (size_t k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
            i += length;
            if (c < 0x80 && isSpace(static_cast<unsigned char>(c))) {
                // White space at the start of a line is dropped. Elsewhere it stays pending, even
                // across text nodes, so "<b>a</b> b" keeps its single space.
                space_ = used_ > 0;
                continue;
            }
            if (space_) {
                space_ = false;
                put(WebDocument::characterWidth);
            }
            put(isWide(c) ? WebDocument::wideCharacterWidth : WebDocument::characterWidth);
        }
    }

    void put(CGFloat advance) {
        // A body 304 points wide takes 38 narrow characters; the 39th would reach 312 and opens a
        // new line. An empty line accepts any character, so none is lost.
        if (used_ > 0 && used_ + advance > width_) {
            height_ += WebDocument::lineHeight;
            used_ = 0;
        }
        used_ += advance;
    }

    void picture(const Node* image) {
        // The line ends before the height is looked at, so a picture that counts for nothing still
        // breaks the text around it.
        endLine();
        const auto height = pixels(attribute(image, "height"));
        if (!height) return;
        const auto width = pixels(attribute(image, "width"));
        // A picture 600 wide and 300 high in a 304-point body counts 300 * 304 / 600 = 152.
        height_ += width && *width > width_ ? *height * width_ / *width : *height;
    }

    void endLine() {
        if (used_ > 0) height_ += WebDocument::lineHeight;
        used_ = 0;
        space_ = false;
    }

    CGFloat width_;
    // Closed lines and pictures; the line being filled is not in it until endLine() or a wrap in
    // put().
    CGFloat height_ = 0;
    // Points taken on the current line; 0 means the line is empty.
    CGFloat used_ = 0;
    bool space_ = false;
};

}  // namespace

void WebDocument::FreeDocument::operator()(_xmlDoc* document) const { xmlFreeDoc(document); }

WebDocument::WebDocument(std::string_view html, std::string url, const std::string& encoding) : URL_(std::move(url)) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // URL_ is read here because the url parameter has already been moved from.
    document_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), URL_.c_str(),
                                   encoding.empty() ? nullptr : encoding.c_str(), options));
    if (!document_ && !encoding.empty())   // a charset libxml2 does not know: as if none was named
        document_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), URL_.c_str(), nullptr, options));
    if (!document_) return;

    // A flag rather than a test for an empty title_, so that an empty first title still keeps
    // later ones out.
    bool titled = false;
    forEachElement(xmlDocGetRootElement(document_.get()), [&](Node* node) {
        if (!titled && named(node, "title")) {
            title_ = collapseWhiteSpace(textContent(node));
            titled = true;
        } else if (named(node, "script") && !xmlHasProp(node, BAD_CAST "src") && isJavaScript(node)) {
            inlineScripts_.push_back(textContent(node));
        }
    });
}

WebDocument::~WebDocument() = default;

std::optional<std::string> WebDocument::hrefOfLinkWithText(std::string_view text) const {
    if (!document_) return std::nullopt;
    const std::string wanted = collapseWhiteSpace(text);
    std::optional<std::string> href;
    forEachElement(xmlDocGetRootElement(document_.get()), [&](Node* node) {
        // A matching link without an href leaves the result unset, and the next match is tried; an
        // empty href counts as found.
        if (!href && named(node, "a") && collapseWhiteSpace(textContent(node)) == wanted) href = attribute(node, "href");
    });
    return href;
}

std::optional<NSURL> WebDocument::resolve(std::string_view reference) const {
    // Escaping comes before xmlBuildURI, which parses its input as a URI and would fail on a raw
    // space.
    const std::string escaped = escapeForURL(trim(reference));
    xmlChar* built = xmlBuildURI(BAD_CAST escaped.c_str(), BAD_CAST URL_.c_str());
    if (!built) return std::nullopt;
    const std::string text(reinterpret_cast<const char*>(built));
    xmlFree(built);
    return NSURL::URLWithString(text);
}

CGFloat WebDocument::estimatedBodyHeight(CGFloat viewWidth) const {
    if (!document_) return 0;
    Node* body = nullptr;
    forEachElement(xmlDocGetRootElement(document_.get()), [&](Node* node) {
        if (!body && named(node, "body")) body = node;
    });
    if (!body) return 0;
    // A view 320 points wide leaves 304 for the lines.
    Flow flow(viewWidth - 2 * bodyMargin);
    flow.element(body);
    return flow.height();
}
