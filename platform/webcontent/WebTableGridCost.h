#pragma once

#include <vector>

// What building litehtml's grids for a page's tables costs (its table_grid), counted row by row
// against the limit of table cells all of a page's grids share (WebPageLimits::tableCells).
//
// A grid has a row of cells for each row, as long as the table's longest row, where a cell spanning
// columns takes a cell of each, and a cell spanning rows its column in the rows below, whose cells go
// right of it. To place each cell, litehtml looks at every row above it for a cell spanning down to
// it, once for each column it finds taken and once more for the one it takes. The cost is each cell
// of the grid, and a 256th of a cell for each row looked back over (a look costs a nanosecond or two,
// but a tall table with spanning cells makes millions of them).
class WebTableGridCost {
public:
    struct Cell {
        long columns = 1;
        long rows = 1;
    };

    // One table's grid as its rows are added.
    class Grid {
    public:
        long work() const { return rows_ * columns_ + lookedBack_ / kLooksPerCell; }

    private:
        friend class WebTableGridCost;
        static constexpr long kLooksPerCell = 256;

        Grid withRow(const std::vector<Cell>& cells) const;

        long rows_ = 0;
        long columns_ = 0;
        long lookedBack_ = 0;
        std::vector<long> spannedTo_;   // by column: the last row a cell starting there spans
    };

    explicit WebTableGridCost(long cells) : left_(cells) {}

    // Adds a row of these cells to a table's grid, when all the grids stay within the limit with it.
    // Once a row is not added, none is again, in that table or any other: the page stops there.
    bool addRow(Grid& grid, const std::vector<Cell>& cells);

    long work() const { return work_; }                // what building the grids of the rows added costs
    bool rowsLeftOut() const { return rowsLeftOut_; }   // a row was not added

private:
    bool leaveOut() {
        rowsLeftOut_ = true;
        return false;
    }

    long left_;
    long work_ = 0;
    bool rowsLeftOut_ = false;
};
