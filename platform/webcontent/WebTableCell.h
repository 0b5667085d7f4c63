#pragma once

#include <litehtml/litehtml.h>
#include <litehtml/el_td.h>

// A table's cell (td or th) styled by what its own table's markup says of its cells, as browsers take
// an old template's layout tables (internal to the web view's sources): a border round each cell of a
// table whose border is not zero, and the table's cellpadding as each cell's padding. These come after
// the default style and before the page's own, which may say otherwise; a table nested in a cell gives
// its cells only what its own markup says.
class WebTableCell : public litehtml::el_td {
public:
    using litehtml::el_td::el_td;

    void parse_attributes() override;
};
