#pragma once

#include <litehtml/litehtml.h>

// The grids litehtml builds for a page's tables (internal to the web view's sources), bounded before
// they are built. litehtml makes a table of every element its style shows as one, takes as its rows
// and cells whatever is styled so, wrapping stray rows and cells in tables of their own, reads the
// spans of every cell, and pads each row of a grid to its longest. None of that is known before the
// page is styled, so the grids are counted on litehtml's own tree: once styles are applied and the
// anonymous table boxes made, before the first grid is built.
class WebTableGrids {
public:
    struct Bound {
        long cells = 0;             // of the grids kept (WebPageLimits::tableCells)
        bool rowsLeftOut = false;   // rows were taken out for the limit
    };

    // Takes out of the tree under root, table by table in the order litehtml builds them, the first
    // row whose grid would take the page's tables past `cells`, and every row after it.
    static Bound bound(const litehtml::element::ptr& root, long cells);

    // Whether litehtml builds a grid for the element: one its style shows as a table.
    static bool isTable(const litehtml::element& element);
};
