#pragma once

#include <litehtml/litehtml.h>

// The boxes litehtml makes itself around the rows and cells of a style's making (internal to the web
// view's sources), bounded before they are made. Once a page is styled, litehtml wraps a run of cells
// outside a row in a row of its own, a run of rows outside a table's body in a body, a body outside a
// table in a table, and what a table, a body or a row holds that is not of its kind in a body, a row
// or a cell. Each box reads its style through every element around it: cells nested one in another
// by style, each three boxes deeper than the last, cost far more to make than the elements the page
// gives. Making them is reading the page (WebPageLimits::buildWork): a box costs 20, and two fifths
// for each element it is in.
class WebTableBoxes {
public:
    struct Bound {
        long work = 0;          // what making the boxes of what is kept costs
        bool leftOut = false;   // some of the page was taken out for them
    };

    // Takes out of the tree under root, in document order, the first element whose boxes would take
    // the cost past `work`, and everything after it. Once the page is styled, before litehtml makes
    // any box.
    static Bound bound(const litehtml::element::ptr& root, long work);
};
