#include "platform/webcontent/WebDocument.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "platform/webcontent/WebTableGridCost.h"
#include "platform/webcontent/WebWhiteSpaceRules.h"
#include "platform/webpage/WebText.h"

namespace {

using Node = xmlNode;

constexpr long kMostColumnsSpanned = 1000;
// Links the web view can find by their text, at most.
constexpr size_t kMostLinks = 10'000;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool named(const Node* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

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
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        visit(node);
        forEachElement(node->children, visit);
    }
}

bool isJavaScript(const Node* script) {
    const std::string type = lowercase(WebText::collapsedWhiteSpace(attribute(script, "type").value_or("")));
    return type.empty() || type.find("javascript") != std::string::npos || type.find("ecmascript") != std::string::npos;
}

std::string trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// A table cell's span as browsers hold it: text that is no whole number of at least one spans one, and
// no cell spans more than `most`. litehtml makes a column of the table for every column a cell spans
// and works through all of them each time it lays the table out: a span in the millions would hold
// the main thread, and its memory, however small the page.
long span(std::string_view text, long most) {
    const std::string trimmed = trim(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-') return 1;
    long span = 1;
    const std::errc error = std::from_chars(digits.data(), digits.data() + digits.size(), span).ec;
    if (error == std::errc::result_out_of_range) return most;
    if (error != std::errc()) return 1;
    return std::clamp(span, 1L, most);
}

bool oneOf(const Node* node, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return named(node, name); });
}

// Elements a line breaks around, as the page's default style shows them: blocks, tables and what is in
// them, and line breaks. Text a browser lays out never starts or ends a line with white space.
bool breaksLine(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "address", "article", "aside", "blockquote", "body", "br", "caption", "center", "dd", "details", "dialog",
        "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
        "h6", "head", "header", "hgroup", "hr", "html", "legend", "li", "main", "menu", "nav", "ol", "p", "pre",
        "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](std::string_view block) {
        return name.size() == block.size() &&
               std::equal(name.begin(), name.end(), block.begin(), [](char a, char b) { return (a | 0x20) == b; });
    });
}

// Elements whose text keeps its white space as it came: by their kind, by their own style, or by a
// rule of the page's style sheets that may style them.
bool keepsWhiteSpace(const Node* node, const WebWhiteSpaceRules& rules) {
    if (oneOf(node, {"pre", "textarea", "listing", "xmp", "plaintext"})) return true;
    if (const auto style = attribute(node, "style"); style && WebWhiteSpaceRules::declarationsKeep(*style)) return true;
    if (rules.empty()) return false;
    return rules.mayKeep(reinterpret_cast<const char*>(node->name), attribute(node, "id").value_or(""),
                         attribute(node, "class").value_or(""));
}

// Elements never written for the layout (see LayoutWriter::element).
bool neverShown(const Node* node) {
    return oneOf(node, {"script", "template", "noscript", "iframe", "frame", "frameset", "noembed", "noframes"});
}

bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameCharacter(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A tag or attribute name that reads back as the same name, and nothing else.
bool isPlainName(const xmlChar* name) {
    if (!name || !isNameStart(name[0])) return false;
    for (const xmlChar* c = name + 1; *c; ++c)
        if (!isNameCharacter(*c)) return false;
    return true;
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += inAttribute ? "&quot;" : "\""; break;
            default: out += c;
        }
    }
}

// Writes the tree out again as HTML for the layout (see WebDocument::layoutSource). The tree is at
// most 256 elements deep, so recursion is safe here too.
//
// Tables are written as litehtml will build their grids (html5 parsing, then table_grid): rows only
// in a table or in its head, body or foot, cells only in rows (a run of cells right in a table or a
// section is a row of its own, as a browser takes it); a row, section or cell anywhere else gives
// its content alone. Spans are written on those cells alone, a cell spanning no more rows than
// follow it in its section: litehtml reads spans on whatever its style shows as a cell, where a
// browser reads a table cell's only. Once the grids of the tables written would hold more cells than
// the page's limit, no more rows are written: a page of hostile tables leaves most of them here, before
// the layout makes an element of them. (Styles may make other grids of the page; those are bounded
// once it is styled: WebTableGrids.)
class LayoutWriter {
public:
    LayoutWriter(const WebPageLimits& limits, const WebWhiteSpaceRules& rules)
        : elementsLeft_(limits.elements), textLeft_(limits.textBytes), tables_(limits.tableCells), rules_(rules) {}

    void nodes(const Node* node) {
        for (; node && going(); node = node->next) this->node(node);
    }

    WebDocument::LayoutSource take() {
        return {std::move(out_), stopped_ || textCut_ || tables_.rowsLeftOut()};
    }

private:
    // Whether a node that comes next is written: not once the elements or the text are spent.
    bool going() {
        if (textLeft_ == 0) textCut_ = true;
        return !stopped_ && textLeft_ > 0;
    }

    void node(const Node* node) {
        if (node->type == XML_ELEMENT_NODE) element(node);
        else if (node->type == XML_TEXT_NODE && node->content) text(node);
    }

    void element(const Node* node) {
        // Never shown here: scripts do not render, frames load nothing, and templates stay inert.
        if (neverShown(node)) return;
        if (!isPlainName(node->name) || isRowGroup(node) || named(node, "tr") || isCell(node))
            return keepingWhiteSpace(node, [&] { nodes(node->children); });
        if (named(node, "table")) return table(node);
        // A layout engine would read what follows these as raw text, up to the end of the page.
        const char* name = oneOf(node, {"plaintext", "xmp", "listing"}) ? "pre" : reinterpret_cast<const char*>(node->name);
        if (!open(node, name)) return;
        if (oneOf(node, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "hr", "img", "input", "keygen",
                         "link", "meta", "param", "source", "track", "wbr"}))
            return;
        if (named(node, "style")) {
            // Raw text, as it came: the parser ends a style element at its end tag, so none is inside.
            styleText(textContent(node));
        } else {
            keepingWhiteSpace(node, [&] { nodes(node->children); });
        }
        close(name);
    }

    // Writes what `write` writes, keeping its white space where the element keeps it (or an element
    // around it does). node: none for a row of cells outside a row element.
    template <class Write>
    void keepingWhiteSpace(const Node* node, const Write& write) {
        const bool keeps = node && keepsWhiteSpace(node, rules_);
        preformatted_ += keeps;
        write();
        preformatted_ -= keeps;
    }

    // What lies in a table, a row group or a row beside its rows and cells. White space alone there is
    // not laid out, whatever the table's style keeps (a browser makes no box of it): written, it would
    // be a cell of its own.
    void beside(const Node* node) {
        if (node->type == XML_TEXT_NODE && isWhiteSpace(reinterpret_cast<const char*>(node->content))) return;
        this->node(node);
    }

    static bool isRowGroup(const Node* node) { return oneOf(node, {"thead", "tbody", "tfoot"}); }
    static bool isCell(const Node* node) { return oneOf(node, {"td", "th"}); }

    // The start tag, once the elements' limit and what making them may cost allow it. cellRows: for
    // a table's cell, the rows to the end of its section, the most it may span; nothing for any other
    // element, which spans nothing.
    bool open(const Node* node, const char* name, std::optional<long> cellRows = std::nullopt) {
        if (elementsLeft_ == 0) stopped_ = true;
        if (stopped_) return false;
        --elementsLeft_;
        out_ += '<';
        out_ += name;
        for (const xmlAttr* attribute = node ? node->properties : nullptr; attribute; attribute = attribute->next) {
            if (!isPlainName(attribute->name)) continue;
            const bool columns = xmlStrcasecmp(attribute->name, BAD_CAST "colspan") == 0;
            const bool rows = xmlStrcasecmp(attribute->name, BAD_CAST "rowspan") == 0;
            if ((columns || rows) && !cellRows) continue;
            const char* attributeName = reinterpret_cast<const char*>(attribute->name);
            std::string value = ::attribute(node, attributeName).value_or("");
            if (columns) value = std::to_string(span(value, kMostColumnsSpanned));
            if (rows) value = std::to_string(span(value, *cellRows));
            out_ += ' ';
            out_ += attributeName;
            out_ += "=\"";
            appendEscaped(out_, value, true);
            out_ += '"';
        }
        out_ += '>';
        if (breaksLine(name)) edge_ = Edge::Line;
        else if (oneOf(node, {"img", "input", "embed", "hr", "wbr"})) edge_ = Edge::Content;
        return true;
    }

    void close(const char* name) {
        out_ += "</";
        out_ += name;
        out_ += '>';
        if (breaksLine(name)) edge_ = Edge::Line;
    }

    void table(const Node* node) {
        if (!open(node, "table")) return;
        WebTableGridCost::Grid grid;
        keepingWhiteSpace(node, [&] {
            // Rows right in the table make a body of their own, up to the next head, body or foot.
            const Node* child = node->children;
            while (child && going()) {
                if (child->type == XML_ELEMENT_NODE && isRowGroup(child)) {
                    const char* name = reinterpret_cast<const char*>(child->name);
                    if (open(child, name)) {
                        keepingWhiteSpace(child, [&] { rows(child->children, nullptr, grid); });
                        close(name);
                    }
                    child = child->next;
                    continue;
                }
                const Node* end = child;
                while (end && !(end->type == XML_ELEMENT_NODE && isRowGroup(end))) end = end->next;
                rows(child, end, grid);
                child = end;
            }
        });
        close("table");
    }

    // The rows of a section, [first, end): each row element, and each run of cells outside one.
    void rows(const Node* first, const Node* end, WebTableGridCost::Grid& grid) {
        long rowsLeft = 0;
        for (const Node* node = first; node != end; node = runEnd(node, end)) rowsLeft += startsRow(node);
        for (const Node* node = first; node != end && going();) {
            const Node* next = runEnd(node, end);
            if (named(node, "tr")) row(node, node->children, nullptr, rowsLeft--, grid);
            else if (isCell(node)) row(nullptr, node, next, rowsLeft--, grid);
            else beside(node);
            node = next;
        }
    }

    static bool startsRow(const Node* node) { return named(node, "tr") || isCell(node); }

    // Past a row element, past a run of cells outside one (up to the next row element), or past
    // anything else.
    static const Node* runEnd(const Node* node, const Node* end) {
        if (!isCell(node)) return node->next;
        node = node->next;
        while (node != end && !named(node, "tr")) node = node->next;
        return node;
    }

    // A row: the cells in [first, end), in a row element `tr` or in one of its own. Left out, as all
    // rows after it, once its cells would take the tables past their limit.
    void row(const Node* tr, const Node* first, const Node* end, long rowsLeft, WebTableGridCost::Grid& grid) {
        if (tables_.rowsLeftOut()) return;
        std::vector<WebTableGridCost::Cell> cells;
        for (const Node* node = first; node != end; node = node->next) {
            if (!isCell(node)) continue;
            cells.push_back({span(attribute(node, "colspan").value_or(""), kMostColumnsSpanned),
                             span(attribute(node, "rowspan").value_or(""), rowsLeft)});
        }
        if (!tables_.addRow(grid, cells) || !open(tr, "tr")) return;
        keepingWhiteSpace(tr, [&] {
            for (const Node* node = first; node != end && going(); node = node->next) {
                if (!isCell(node)) {
                    beside(node);
                    continue;
                }
                const char* name = reinterpret_cast<const char*>(node->name);
                if (!open(node, name, rowsLeft)) break;
                keepingWhiteSpace(node, [&] { nodes(node->children); });
                close(name);
            }
        });
        close("tr");
    }

    // A text node's text. Where white space is not kept, a browser collapses each run of it to one space
    // and shows none at the start or end of a line: the layout is given the text so, and so an indented
    // page, a block tag a line, makes the elements and costs what the same page unindented does.
    void text(const Node* node) {
        std::string_view utf8 = reinterpret_cast<const char*>(node->content);
        std::string collapsed;
        if (preformatted_ == 0) {
            collapsed = collapseRuns(utf8);
            if (!collapsed.empty() && collapsed.front() == ' ' && edge_ != Edge::Content) collapsed.erase(0, 1);
            if (!collapsed.empty() && collapsed.back() == ' ' && lineEndsAfter(node)) collapsed.pop_back();
            if (collapsed.empty()) return;
            utf8 = collapsed;
        }
        if (!utf8.empty()) edge_ = isSpace(static_cast<unsigned char>(utf8.back())) ? Edge::Space : Edge::Content;
        text(utf8);
    }

    static bool isWhiteSpace(const char* text) {
        for (; text && *text; ++text)
            if (!isSpace(static_cast<unsigned char>(*text))) return false;
        return true;
    }

    static std::string collapseRuns(std::string_view text) {
        std::string out;
        out.reserve(text.size());
        for (const char c : text) {
            if (!isSpace(static_cast<unsigned char>(c))) out += c;
            else if (out.empty() || out.back() != ' ') out += ' ';
        }
        return out;
    }

    // Whether a line ends right after the node: the next node written that is not white space alone is
    // one a line breaks around, or there is none before the end of an element a line breaks around.
    static bool lineEndsAfter(const Node* node) {
        for (; node; node = node->parent) {
            for (const Node* next = node->next; next; next = next->next) {
                if (next->type == XML_TEXT_NODE) {
                    if (isWhiteSpace(reinterpret_cast<const char*>(next->content))) continue;
                    return false;
                }
                if (next->type != XML_ELEMENT_NODE || neverShown(next)) continue;
                return breaksLine(reinterpret_cast<const char*>(next->name));
            }
            const Node* parent = node->parent;
            if (!parent || parent->type != XML_ELEMENT_NODE) return true;
            if (breaksLine(reinterpret_cast<const char*>(parent->name))) return true;
        }
        return true;
    }

    void text(std::string_view utf8) {
        if (utf8.size() > textLeft_) {
            textCut_ = true;
            size_t cut = textLeft_;
            while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;   // whole characters
            utf8 = utf8.substr(0, cut);
            textLeft_ = 0;
        } else {
            textLeft_ -= utf8.size();
        }
        appendEscaped(out_, utf8, false);
    }

    void styleText(const std::string& css) {
        if (css.size() > textLeft_) {
            textCut_ = true;
            return;
        }
        textLeft_ -= css.size();
        out_ += css;
    }

    size_t elementsLeft_;
    size_t textLeft_;
    WebTableGridCost tables_;   // the grids of the tables written
    bool stopped_ = false;      // an element past the limit: nothing after it
    bool textCut_ = false;      // text past the limit left out
    std::string out_;

    // What the last written ends with, for the white space that follows: a line's start or end (a tag a
    // line breaks around), a space, or something else shown.
    enum class Edge { Line, Space, Content };
    Edge edge_ = Edge::Line;
    const WebWhiteSpaceRules& rules_;   // where the page's style sheets keep white space
    int preformatted_ = 0;           // elements open that keep their white space
};

}  // namespace

void WebDocument::FreeDocument::operator()(_xmlDoc* document) const { xmlFreeDoc(document); }

WebDocument::WebDocument(std::string_view html, std::string url, const std::string& encoding) : URL_(std::move(url)) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    document_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), URL_.c_str(),
                                   encoding.empty() ? nullptr : encoding.c_str(), options));
    if (!document_ && !encoding.empty())   // a charset libxml2 does not know: as if none was named
        document_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), URL_.c_str(), nullptr, options));
    if (!document_) return;

    bool titled = false;
    forEachElement(xmlDocGetRootElement(document_.get()), [&](Node* node) {
        if (!titled && named(node, "title")) {
            title_ = WebText::collapsedWhiteSpace(textContent(node));
            titled = true;
        } else if (named(node, "script") && !xmlHasProp(node, BAD_CAST "src") && isJavaScript(node)) {
            inlineScripts_.push_back(textContent(node));
        } else if (named(node, "style")) {
            styleTexts_.push_back(textContent(node));
        } else if (named(node, "a") && links_.size() < kMostLinks) {
            if (auto href = attribute(node, "href")) links_.push_back({std::move(*href), WebText::collapsedWhiteSpace(textContent(node))});
        }
    });
}

WebDocument::~WebDocument() = default;

WebDocument::LayoutSource WebDocument::layoutSource(const WebPageLimits& limits, const WebWhiteSpaceRules& rules) const {
    if (!document_) return {};
    LayoutWriter writer(limits, rules);
    writer.nodes(document_->children);
    LayoutSource source = writer.take();
    source.html.insert(0, "<!DOCTYPE html>");
    return source;
}
