/*
 * Makes one pass in which white space only sets a flag, written as one space before the next other
 * character, so trailing runs vanish.
 */
#include "platform/webpage/WebText.h"

std::string WebText::collapsedWhiteSpace(std::string_view text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = !collapsed.empty();
            continue;
        }
        if (space) collapsed += ' ';
        space = false;
        collapsed += c;
    }
    return collapsed;
}
