#pragma once

#include <vector>

// The cells of litehtml's grids for a page's tables (its table_grid), counted row by row against the
// limit all of a page's grids share (WebPageLimits::tableCells).
//
// A grid has a row of cells for each row, as long as the table's longest row, where a cell spanning
// columns takes a cell of each, and a cell spanning rows its column in the rows below, whose cells go
// right of it.
class WebTableGridCost {
public:
    struct Cell {
        long columns = 1;
        long rows = 1;
    };

    // One table's grid as its rows are added.
    class Grid {
    public:
        long cells() const { return rows_ * columns_; }

    private:
        friend class WebTableGridCost;

        Grid withRow(const std::vector<Cell>& cells) const;

        long rows_ = 0;
        long columns_ = 0;
        std::vector<long> spannedTo_;   // by column: the last row a cell starting there spans
    };

    explicit WebTableGridCost(long cells) : left_(cells) {}

    // Adds a row of these cells to a table's grid, when all the grids stay within the limit with it.
    // Once a row is not added, none is again, in that table or any other: the page stops there.
    bool addRow(Grid& grid, const std::vector<Cell>& cells);

    long cells() const { return cells_; }               // of the grids of the rows added
    bool rowsLeftOut() const { return rowsLeftOut_; }   // a row was not added

private:
    bool leaveOut() {
        rowsLeftOut_ = true;
        return false;
    }

    long left_;
    long cells_ = 0;
    bool rowsLeftOut_ = false;
};
