#include "platform/uikit/WebPageCutter.h"

#include <algorithm>

#include <litehtml/litehtml.h>

#include "platform/uikit/WebPageContainer.h"
#include "platform/uikit/WebTableGrids.h"

namespace {

using litehtml::element;

// Whether a person would see something of the element: text, a picture, a list marker, a background.
bool seen(const element& e) {
    const auto display = e.get_display();
    if (display == litehtml::display_none) return false;
    if (display == litehtml::display_inline_text) return !e.is_white_space();
    if (e.is_replaced() || display == litehtml::display_list_item) return true;
    if (const auto* background = const_cast<element&>(e).get_background(true);
        background && (background->m_color.alpha > 0 || !background->m_image.empty()))
        return true;
    for (size_t i = 0; i < e.get_children_count(); ++i) {
        if (seen(*e.get_child(static_cast<int>(i)))) return true;
    }
    return false;
}

class Walk {
public:
    explicit Walk(double budget) : left_(budget) {}

    enum class Kept { Whole, Part, Nothing };

    // The table an element is in: how many times it is laid out, and whether its cells measure their
    // narrowest once a layout or at each of its layouts.
    struct Table {
        double passes = 1;
        bool measuresOnce = true;
    };

    // Takes what laying out the element and what it holds costs, `passes` times each, from what is
    // left of the budget; cuts what the budget does not reach.
    Kept take(element& e, double passes, Table table, int inlineDepth) {
        const auto display = e.get_display();
        if (display == litehtml::display_none) return Kept::Whole;
        const double cost = display == litehtml::display_inline_text ? WebPageCutter::pieceWork(inlineDepth)
                                                                       : 1 + static_cast<double>(WebTableGrids::cells(e));
        if (passes * cost > left_) return Kept::Nothing;
        left_ -= passes * cost;
        if (WebTableGrids::isTable(e)) table = {passes, WebPageContainer::madeHere(e)};
        const Kept kept = takeChildren(e, passes, table, inlineDepth + (display == litehtml::display_inline ? 1 : 0));
        if (kept == Kept::Part && WebTableGrids::isTable(e)) cutTable_ = &e;
        return kept;
    }

    Kept takeChildren(element& e, double passes, Table table, int inlineDepth) {
        auto* tag = dynamic_cast<litehtml::html_tag*>(&e);
        if (!tag) return Kept::Whole;
        auto& children = tag->children();
        for (size_t i = 0; i < children.size(); ++i) {
            const Kept kept = take(*children[i], passesOf(*children[i], passes, table), table, inlineDepth);
            if (kept == Kept::Whole) continue;
            const size_t keep = kept == Kept::Part ? i + 1 : i;
            seenCut_ = seenCut_ || std::any_of(children.begin() + static_cast<long>(keep), children.end(),
                                               [](const auto& child) { return seen(*child); });
            children.erase(children.begin() + static_cast<long>(keep), children.end());
            return Kept::Part;
        }
        return Kept::Whole;
    }

    bool seenCut() const { return seenCut_; }
    // The outermost table that kept part of what it held, if any: its grid, and those of the tables
    // in it on the way to where the page was cut, hold cells no longer in the page.
    element* cutTable() const { return cutTable_; }

private:
    static double passesOf(const element& e, double passes, Table table) {
        const auto display = e.get_display();
        if (display == litehtml::display_table_cell) {
            const bool once = table.measuresOnce && WebPageContainer::madeHere(e);
            return once ? 2 * table.passes + 1 : 3 * table.passes;
        }
        const auto position = e.get_element_position();
        if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed)
            return 4 * passes;
        if (display == litehtml::display_inline_block || e.get_float() != litehtml::float_none) return 2 * passes;
        return passes;
    }

    double left_;
    bool seenCut_ = false;
    element* cutTable_ = nullptr;
};

}  // namespace

bool WebPageCutter::cut(const std::shared_ptr<litehtml::element>& root, double budget) {
    if (!root) return false;
    Walk walk(std::max(0.0, budget - 1));
    if (walk.takeChildren(*root, 1, {}, 0) == Walk::Kept::Whole) return false;
    // The grids of the tables cut are built again from the rows and cells they kept. Theirs alone: the
    // root's setting up would bound the page's grids again, as if no row had been left out for it.
    if (element* table = walk.cutTable()) table->init();
    return walk.seenCut();
}
