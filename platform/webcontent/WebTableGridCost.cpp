/*
 * Adds up the cells a table's grid grows by with each row, trying the row on a copy and refusing
 * it when the growth exceeds what is left.
 */
#include "platform/webcontent/WebTableGridCost.h"

#include <algorithm>
#include <utility>

WebTableGridCost::Grid WebTableGridCost::Grid::withRow(const std::vector<Cell>& cells) const {
    Grid grid = *this;
    const long row = rows_;
    long column = 0;
    for (const Cell& cell : cells) {
        while (column < static_cast<long>(grid.spannedTo_.size()) && grid.spannedTo_[column] >= row) ++column;
        if (cell.rows > 1) {
            if (column >= static_cast<long>(grid.spannedTo_.size())) grid.spannedTo_.resize(column + 1, -1);
            // The last row the cell reaches: 3 rows starting in row 2 hold the column through row
            // 4, and row 5 may use it again.
            grid.spannedTo_[column] = std::max(grid.spannedTo_[column], row + cell.rows - 1);
        }
        column += cell.columns;
    }
    grid.rows_ = row + 1;
    grid.columns_ = std::max(columns_, column);
    return grid;
}

bool WebTableGridCost::addRow(Grid& grid, const std::vector<Cell>& cells) {
    if (rowsLeftOut_) return false;
    // A row wider than all that is left never fits, and is not worked out column by column.
    long columns = 0;
    for (const Cell& cell : cells) columns += cell.columns;
    if (columns > grid.cells() + left_) return leaveOut();
    Grid grown = grid.withRow(cells);
    const long more = grown.cells() - grid.cells();
    if (more > left_) return leaveOut();
    // Replaced only once the row fits, so a refused row adds nothing to the grid.
    grid = std::move(grown);
    left_ -= more;
    cells_ += more;
    return true;
}
