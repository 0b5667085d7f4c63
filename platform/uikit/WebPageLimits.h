#pragma once

#include <cstddef>
#include <cstdint>

// How much of a page the web view lays out, loads and draws, so that a hostile page holds the main
// thread and memory for a bounded while. Each is far beyond what the app's own pages need.
struct WebPageLimits {
    // Read into the layout; what follows is left out. Making the layout's elements costs the most of
    // showing a long page: some 25 µs an element (its style matched against every rule of the page's
    // default sheet, then read property by property) and 2.5 µs a piece of text (a word, a space, two
    // ideographs: WebTextSplitter), both more the deeper they lie (styles are inherited through every
    // element around them), and some 300 bytes of memory a piece. buildWork counts that cost as
    // boxLayouts does, in half microseconds: a piece costs 5 and an eighth for each element it is in,
    // an element 45 and a third for each, a table cell 65, a box litehtml makes for a table of a
    // style's making 20 and two fifths for each (WebTableBoxes). 105,000 (50 ms) reads 90 KB of
    // Chinese text whole, or 8,000 words beside 200 pictures and a 100-row table of a piece's
    // specifics.
    size_t elements = 4'096;
    size_t textBytes = 256 * 1024;
    long buildWork = 105'000;

    // The grids of the page's tables, which the layout builds before any layout: rows of cells as
    // many as the widest row's columns, spanned columns included, and for each cell placed a look at
    // every row above it for a cell spanning down to it (a 256th of a cell each). Rows past it are
    // left out of the page; what building their grids costs is taken from the layout's budget below.
    long tableCells = 20'000;

    // What reading a page into the layout (above), building its grids and one layout of it may cost
    // together, in placements of a piece of text (half a microsecond each; a grid's cell costs one):
    // a layout counts every box laid out, every piece of text placed (two fifths more for each inline
    // element it is in, which it looks through), every cell of a table's grid gone through, each as
    // many times as litehtml lays it out (WebPageCutter: tables nested in each other's cells lay their
    // cells out again at every level). A page whose layout would cost more than is left once it is
    // read is cut, before it is laid out, where it would pass it: 170,000 (85 ms, read and laid out)
    // shows a long description whole.
    long boxLayouts = 170'000;
    // How many times a selector is matched against an element (descendant selectors try every
    // ancestor, which grows exponentially; 12 ns each): what is left once they are spent gets no
    // author style.
    long selectorMatches = 4'000'000;

    // Pictures and style sheets a page loads, and the bytes of each; @import rules followed while the
    // page is styled (an import may lead back to its own sheet).
    size_t resources = 256;
    size_t styleSheetBytes = 1024 * 1024;
    size_t imageBytes = 16 * 1024 * 1024;
    size_t imports = 32;
    // The pixels of all the page's pictures together, on top of each picture's own limit
    // (ImageCodec::maximumPixels); 0 for twice that limit.
    uint64_t imagePixels = 0;

    // Text is drawn at most this large, in points, whatever size the page asks for.
    int fontSize = 512;
};
