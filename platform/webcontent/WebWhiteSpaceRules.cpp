/*
 * Reads style sheets for rules that keep white space, then tells whether one of them could style a
 * given element. A sheet loses its comments, addRules walks its blocks, and where declarationsKeep
 * finds a keeping value, addSelectors stores the last compound of each selector as a subject for
 * mayKeep to compare. Whatever cannot be narrowed to a subject sets everything_, which nothing
 * here clears: from then on reading stops and mayKeep says yes to any element. Subjects gather
 * over all the sheets added, so add a page's sheets before asking about its elements.
 */
#include "platform/webcontent/WebWhiteSpaceRules.h"

#include <algorithm>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Folds ASCII letters alone; other bytes must be equal. The sizes are compared first because
// std::equal reads as many characters of b as a has.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The text without its comments.
std::string withoutComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size();) {
        if (css.compare(i, 2, "/*") == 0) {
            const size_t end = css.find("*/", i + 2);
            // A comment left open takes the rest of the text with it.
            if (end == std::string_view::npos) break;
            i = end + 2;
            out += ' ';
            continue;
        }
        out += css[i++];
    }
    return out;
}

// The first of `characters` at or after `from` outside quotes, parentheses and brackets; npos for none.
size_t findOutside(std::string_view text, std::string_view characters, size_t from) {
    // Never goes below zero, so a stray closing bracket does not hide the separators after it.
    int nesting = 0;
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside quotes do not count, and a backslash skips the character after it, so an
        // escaped quote does not end the string.
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        else if (c == '(' || c == '[') ++nesting;
        else if ((c == ')' || c == ']') && nesting > 0) --nesting;
        else if (nesting == 0 && characters.find(c) != std::string_view::npos) return i;
    }
    return std::string_view::npos;
}

// Splits at each `separator` outside quotes, parentheses and brackets.
template <class Each>
void splitOutside(std::string_view text, char separator, const Each& each) {
    const std::string_view separators(&separator, 1);
    size_t start = 0;
    // A match is found only outside quotes and brackets, so the search can start afresh just after
    // it.
    for (size_t at = findOutside(text, separators, 0); at != std::string_view::npos; at = findOutside(text, separators, at + 1)) {
        each(text.substr(start, at - start));
        start = at + 1;
    }
    // What follows the last separator is given even when empty: "a;" gives "a" and "".
    each(text.substr(start));
}

// Where the block opened at `open` ends: its closing brace, or the end of the text (a browser closes
// what the sheet leaves open).
size_t blockEnd(std::string_view css, size_t open) {
    int depth = 0;
    // The search starts on the opening brace itself, which takes the depth to 1. In "@media
    // print{p{}}" opened at 12, the braces at 12, 14, 15 and 16 make the depth 1, 2, 1, 0, so the
    // block ends at 16.
    for (size_t at = findOutside(css, "{}", open); at != std::string_view::npos; at = findOutside(css, "{}", at + 1)) {
        if (css[at] == '{') ++depth;
        else if (--depth == 0) return at;
    }
    return css.size();
}

// Nested blocks read at most this deep; deeper ones are taken to style anything.
constexpr int kDeepestBlock = 16;
// Subjects looked at for each element at most: past them, any element is taken to be styled.
constexpr size_t kMostSubjects = 256;

}  // namespace

bool WebWhiteSpaceRules::declarationsKeep(std::string_view declarations) {
    bool keeps = false;
    // A style attribute comes here with its comments still in it. The stripped text needs a name
    // because the pieces below are views into it.
    const std::string text = withoutComments(declarations);
    splitOutside(text, ';', [&](std::string_view declaration) {
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos || !equalsIgnoringCase(trimmed(declaration.substr(0, colon)), "white-space")) return;
        std::string value = lowercase(trimmed(declaration.substr(colon + 1)));
        // Cuts off a priority: "pre !important" becomes "pre". The new string is built before it
        // is assigned, as the view points into the old value.
        if (const size_t important = value.find('!'); important != std::string::npos) value = std::string(trimmed(std::string_view(value).substr(0, important)));
        // The last declaration of the property is the one that holds.
        keeps = value == "pre" || value == "pre-wrap" || value == "pre-line" || value == "break-spaces";
    });
    return keeps;
}

void WebWhiteSpaceRules::addStyleSheet(std::string_view css) {
    if (everything_) return;
    // The stripped text lasts only for this call; subjects copy the names they keep, so none
    // points into it.
    addRules(withoutComments(css), 0);
}

void WebWhiteSpaceRules::addRules(std::string_view css, int depth) {
    size_t at = 0;
    while (at < css.size() && !everything_) {
        const size_t next = findOutside(css, "{;}", at);
        if (next == std::string_view::npos) return;
        if (css[next] != '{') {   // a statement (@import, @charset) or a stray brace
            at = next + 1;
            continue;
        }
        const std::string_view prelude = trimmed(css.substr(at, next - at));
        const size_t end = blockEnd(css, next);
        const std::string_view block = css.substr(next + 1, end - std::min(end, next + 1));
        if (!prelude.empty() && prelude.front() == '@') {
            // The name ends at white space or a parenthesis, so "@media(min-width:1px)" is still
            // read as "@media".
            const std::string rule = lowercase(prelude.substr(0, prelude.find_first_of(" \t\n\r\f(")));
            if (rule == "@media" || rule == "@supports" || rule == "@document" || rule == "@layer") {
                // The sheet itself is depth 0, so sixteen nested blocks are read and a seventeenth
                // gives up on narrowing.
                if (depth >= kDeepestBlock) everything_ = true;
                else addRules(block, depth + 1);
            }
        } else if (declarationsKeep(block)) {
            addSelectors(prelude);
        }
        // For a block left open, end is the size of the text, and this steps past it and ends the
        // loop.
        at = end + 1;
    }
}

void WebWhiteSpaceRules::addSelectors(std::string_view selectors) {
    splitOutside(selectors, ',', [&](std::string_view selector) {
        if (everything_) return;
        // The last compound: after the last combinator outside brackets and parentheses.
        selector = trimmed(selector);
        // In "div.note > p.code:hover" the spaces and the ">" each move start on, leaving
        // "p.code:hover": tag "p", class "code". Trimming first matters, as a trailing space would
        // leave an empty compound.
        size_t start = 0;
        int nesting = 0;
        for (size_t i = 0; i < selector.size(); ++i) {
            const char c = selector[i];
            if (c == '(' || c == '[') ++nesting;
            else if ((c == ')' || c == ']') && nesting > 0) --nesting;
            else if (nesting == 0 && (isSpace(c) || c == '>' || c == '+' || c == '~')) start = i + 1;
        }
        const std::string_view compound = selector.substr(start);
        Subject subject;
        size_t i = 0;
        // Reads a name from i and leaves i on the first character that cannot be in one. Bytes
        // from 0x80 up count, so names in UTF-8 stay whole.
        const auto name = [&]() {
            const size_t from = i;
            while (i < compound.size() && ((compound[i] >= 'a' && compound[i] <= 'z') || (compound[i] >= 'A' && compound[i] <= 'Z') ||
                                           (compound[i] >= '0' && compound[i] <= '9') || compound[i] == '-' || compound[i] == '_' ||
                                           static_cast<unsigned char>(compound[i]) >= 0x80))
                ++i;
            return compound.substr(from, i - from);
        };
        if (i < compound.size() && compound[i] == '*') ++i;
        else subject.tag = lowercase(name());
        while (i < compound.size()) {
            const char c = compound[i++];
            if (c == '.') {
                const auto cls = name();
                if (!cls.empty()) subject.classes.emplace_back(cls);
            } else if (c == '#') {
                subject.id = std::string(name());
            } else if (c == '[' || c == '(') {
                // An attribute's condition or a pseudo-class's argument: it narrows, never widens.
                int nesting = 1;
                // Skips to the matching bracket, so names in an argument, as in "p:not(.a)", do
                // not become part of the subject.
                while (i < compound.size() && nesting > 0) {
                    if (compound[i] == '[' || compound[i] == '(') ++nesting;
                    if (compound[i] == ']' || compound[i] == ')') --nesting;
                    ++i;
                }
            } else if (c == ':') {
                name();   // a pseudo-class or pseudo-element: the element it is of is the subject
            } else {
                // Something not read here (an escape, a namespace): taken to style anything.
                everything_ = true;
                return;
            }
        }
        // A subject naming nothing, as from "*" or "[hidden]", would fit any element anyway.
        if ((subject.tag.empty() && subject.id.empty() && subject.classes.empty()) || subjects_.size() >= kMostSubjects)
            everything_ = true;
        else subjects_.push_back(std::move(subject));
    });
}

bool WebWhiteSpaceRules::mayKeep(std::string_view tag, std::string_view id, std::string_view classes) const {
    if (everything_) return true;
    for (const Subject& subject : subjects_) {
        if (!subject.tag.empty() && !equalsIgnoringCase(subject.tag, tag)) continue;
        if (!subject.id.empty() && subject.id != id) continue;
        // Each class wanted must be among the element's, in any order; a subject without classes
        // passes. Classes are compared ignoring ASCII case, the id above exactly.
        const bool hasClasses = std::all_of(subject.classes.begin(), subject.classes.end(), [&](const std::string& wanted) {
            bool found = false;
            size_t at = 0;
            while (!found && at < classes.size()) {
                while (at < classes.size() && isSpace(classes[at])) ++at;
                const size_t end = std::min(classes.find_first_of(" \t\n\r\f", at), classes.size());
                found = equalsIgnoringCase(classes.substr(at, end - at), wanted);
                at = end;
            }
            return found;
        });
        if (hasClasses) return true;
    }
    return false;
}
