#include "platform/webcontent/WebPageCutter.h"

#include <algorithm>

#include <litehtml/litehtml.h>

#include "platform/webcontent/WebPageContainer.h"
#include "platform/webcontent/WebTableGrids.h"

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

    // The table an element is in: how many times it is laid out, whether its cells measure their
    // narrowest once a layout or at each of its layouts, its columns, and whether it has a width of
    // its own.
    struct Table {
        double passes = 1;
        bool measuresOnce = true;
        int columns = 0;
        bool hasWidth = false;
    };

    // Takes what laying out the element and what it holds costs, `passes` times each, from what is
    // left of the budget; cuts what the budget does not reach.
    // floats: those placed before the element in the box that holds its floats.
    Kept take(element& e, double passes, Table table, int inlineDepth, long& floats) {
        const auto display = e.get_display();
        if (display == litehtml::display_none) return Kept::Whole;
        double cost = display == litehtml::display_inline_text ? WebPageCutter::pieceWork(inlineDepth)
                                                                 : 1 + static_cast<double>(WebTableGrids::cells(e));
        if (e.get_float() != litehtml::float_none) cost += WebPageCutter::floatWork(floats);
        if (passes * cost > left_) return Kept::Nothing;
        left_ -= passes * cost;
        if (e.get_float() != litehtml::float_none) ++floats;
        if (WebTableGrids::isTable(e))
            table = {passes, WebPageContainer::madeHere(e), WebTableGrids::columns(e), !e.get_css_width().is_predefined()};
        long own = 0;
        const Kept kept = takeChildren(e, passes, table, inlineDepth + (display == litehtml::display_inline ? 1 : 0),
                                       e.is_floats_holder() ? own : floats);
        if (kept == Kept::Part && WebTableGrids::isTable(e)) cutTable_ = &e;
        return kept;
    }

    Kept takeChildren(element& e, double passes, Table table, int inlineDepth, long& floats) {
        auto* tag = dynamic_cast<litehtml::html_tag*>(&e);
        if (!tag) return Kept::Whole;
        auto& children = tag->children();
        for (size_t i = 0; i < children.size(); ++i) {
            const Kept kept = take(*children[i], passesOf(*children[i], passes, table), table, inlineDepth, floats);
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
    // litehtml lays a cell out as narrow as it can be, as wide as its table may be, then at the width
    // its column is given, each time it lays the table out, and lays tables nested in the cell out
    // again at each of those. A cell made here measures its narrowest once a layout, and is laid out
    // again only at a width it was not last laid out at (WebPageContainer): whatever the tables
    // around it, a handful of times a layout. Once for each layout of a table of one column with a
    // width of its own (its cells are as wide as it is); three times in a table of one column without
    // one, four inside another table; three times in a table of more columns, six inside another.
    static double passesOf(const element& e, double passes, Table table) {
        const auto display = e.get_display();
        if (display == litehtml::display_table_cell) {
            if (!table.measuresOnce || !WebPageContainer::madeHere(e)) return 3 * table.passes;
            if (table.columns <= 1 && table.hasWidth) return table.passes;
            if (table.columns <= 1) return std::min(table.passes + 2, 4.0);
            return std::min(2 * table.passes + 1, 6.0);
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
    long floats = 0;
    if (walk.takeChildren(*root, 1, {}, 0, floats) == Walk::Kept::Whole) return false;
    // The grids of the tables cut are built again from the rows and cells they kept. Theirs alone: the
    // root's setting up would bound the page's grids again, as if no row had been left out for it.
    if (element* table = walk.cutTable()) table->init();
    return walk.seenCut();
}

bool WebPageCutter::cutFrom(litehtml::element& first) {
    bool seenCut = false;
    litehtml::element* from = &first;
    bool including = true;   // the first element goes with what follows it; its ancestors stay
    for (auto parent = first.parent(); parent; parent = parent->parent()) {
        auto* tag = dynamic_cast<litehtml::html_tag*>(parent.get());
        if (!tag) break;
        auto& children = tag->children();
        const auto at = std::find_if(children.begin(), children.end(), [&](const auto& child) { return child.get() == from; });
        if (at != children.end()) {
            const auto keep = including ? at : at + 1;
            seenCut = seenCut || std::any_of(keep, children.end(), [](const auto& child) { return seen(*child); });
            children.erase(keep, children.end());
        }
        from = parent.get();
        including = false;
    }
    return seenCut;
}
