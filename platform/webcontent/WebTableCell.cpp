#include "platform/webcontent/WebTableCell.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

bool hasTag(const litehtml::element::ptr& element, const char* tag) {
    const char* name = element ? element->get_tagName() : nullptr;
    return name && std::strcmp(name, tag) == 0;
}

// The table a row lies in as its own: its parent, or its row group's.
litehtml::element::ptr tableOfRow(const litehtml::element::ptr& row) {
    auto parent = row->parent();
    if (hasTag(parent, "tbody") || hasTag(parent, "thead") || hasTag(parent, "tfoot")) parent = parent->parent();
    return hasTag(parent, "table") ? parent : nullptr;
}

// An attribute's value read as a count of pixels, as HTML reads a non-negative integer: white space,
// a plus, the digits and whatever follows them left aside. Nothing where no digit comes first; a
// count past any page's size is held there.
std::optional<long> pixelCount(const char* value) {
    while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\f' || *value == '\r') ++value;
    if (*value == '+') ++value;
    if (*value < '0' || *value > '9') return std::nullopt;
    constexpr long kMost = 1'000'000;
    long count = 0;
    for (; *value >= '0' && *value <= '9'; ++value) count = std::min(kMost, count * 10 + (*value - '0'));
    return count;
}

}  // namespace

void WebTableCell::parse_attributes() {
    const auto row = parent();
    if (const auto table = hasTag(row, "tr") ? tableOfRow(row) : nullptr) {
        // A border that is not a number is one pixel wide.
        const char* border = table->get_attr("border");
        if (border && pixelCount(border).value_or(1) > 0) {
            m_style.add_property("border-style", "inset", nullptr, false, this);
            m_style.add_property("border-width", "1px", nullptr, false, this);
            m_style.add_property("border-color", "gray", nullptr, false, this);
        }
        const char* padding = table->get_attr("cellpadding");
        if (const auto pixels = padding ? pixelCount(padding) : std::nullopt) {
            m_style.add_property("padding", (std::to_string(*pixels) + "px").c_str(), nullptr, false, this);
        }
    }
    litehtml::el_td::parse_attributes();
}
