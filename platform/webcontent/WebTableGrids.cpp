#include "platform/webcontent/WebTableGrids.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

#include <litehtml/iterators.h>

#include "platform/webcontent/WebTableGridCost.h"

namespace {

using litehtml::element;

// A cell's span as litehtml reads it: the whole number the attribute starts with, and at least one.
long spanOf(const element& cell, const char* name) {
    return std::clamp(std::strtol(cell.get_attr(name, "1"), nullptr, 10), 1L, static_cast<long>(INT_MAX));
}

// The cells of a row, found as litehtml finds them for the grid: through the same iterators, in
// the same calls, so that whatever the styles made of the tree, the count is of what is built.
std::vector<WebTableGridCost::Cell> cellsOf(const element::ptr& row) {
    litehtml::go_inside_table sections;
    litehtml::table_cells_selector cellsOnly;
    litehtml::elements_iterator cells(row, &sections, &cellsOnly);
    std::vector<WebTableGridCost::Cell> found;
    for (element::ptr cell = cells.next(); cell; cell = cells.next(false))
        found.push_back({spanOf(*cell, "colspan"), spanOf(*cell, "rowspan")});
    return found;
}

// litehtml takes a child out by looking through all of its parent's children, and a table may have
// thousands of rows left out: they leave each parent in one pass instead. (Its elements hold their
// children where only litehtml's own classes reach them.)
class Children : public element {
public:
    static litehtml::elements_vector& of(element& parent) { return parent.*(&Children::m_children); }
};

void takeOut(const std::vector<element::ptr>& rows) {
    if (rows.empty()) return;
    std::unordered_set<const element*> leaving;
    std::vector<element::ptr> parents;
    std::unordered_set<const element*> parentsSeen;
    for (const element::ptr& row : rows) {
        leaving.insert(row.get());
        if (element::ptr parent = row->parent(); parent && parentsSeen.insert(parent.get()).second)
            parents.push_back(std::move(parent));
    }
    for (const element::ptr& parent : parents)
        std::erase_if(Children::of(*parent), [&](const element::ptr& child) { return leaving.count(child.get()) > 0; });
    for (const element::ptr& row : rows) row->parent(nullptr);
}

// The table's rows as litehtml's grid takes them, each kept as long as the grids stay within the
// limit; once one is not, neither is any row after it, here or in a later table.
void boundTable(const element::ptr& table, WebTableGridCost& tables) {
    litehtml::go_inside_table sections;
    litehtml::table_rows_selector rowsOnly;
    litehtml::elements_iterator rows(table, &sections, &rowsOnly);
    WebTableGridCost::Grid grid;
    std::vector<element::ptr> leftOut;
    for (element::ptr row = rows.next(false); row; row = rows.next(false))
        if (tables.rowsLeftOut() || !tables.addRow(grid, cellsOf(row))) leftOut.push_back(std::move(row));
    takeOut(leftOut);
}

}  // namespace

WebTableGrids::Bound WebTableGrids::bound(const litehtml::element::ptr& root, long cells) {
    WebTableGridCost tables(cells);
    // Tables in the order litehtml builds their grids: each before what it holds, its rows taken out
    // before the tables in them are reached. The tree may be deeper than the stack would like.
    std::vector<element::ptr> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        const element::ptr next = std::move(pending.back());
        pending.pop_back();
        if (isTable(*next)) boundTable(next, tables);
        for (int child = static_cast<int>(next->get_children_count()) - 1; child >= 0; --child)
            pending.push_back(next->get_child(child));
    }
    return {tables.cells(), tables.rowsLeftOut()};
}

bool WebTableGrids::isTable(const litehtml::element& element) {
    const litehtml::style_display display = element.get_display();
    return display == litehtml::display_table || display == litehtml::display_inline_table;
}
