#pragma once

#include <cstddef>
#include <cstdint>

// How much of a page the web view lays out, loads and draws, so that a hostile page holds the main
// thread and memory for a bounded while. Each is far beyond what the app's own pages need.
struct WebPageLimits {
    // Laid out of the page; what follows is left out (about 1.5 KB of layout memory an element, and a
    // third of that for each character of Chinese text, which breaks between any two characters).
    size_t elements = 16'384;
    size_t textBytes = 512 * 1024;

    // The grids of the page's tables, which the layout builds before any layout: rows of cells as
    // many as the widest row's columns, spanned columns included, and for each cell placed a look at
    // every row above it for a cell spanning down to it (a 256th of a cell each). Rows past it are
    // left out of the page; what their grids cost is taken from every layout pass's work below.
    long tableCells = 20'000;

    // Layout work of one pass: how many times boxes are laid out, a table counting once more for each
    // cell of its grid, spanned columns included (nested tables lay their cells out again at every
    // level, which grows exponentially with depth), and a box once more for each child it places,
    // words and spaces included, and for each inline element the child is in; and how many times a
    // selector is matched against an element (descendant selectors try every ancestor, which also
    // grows exponentially). What is left once a budget is spent gets no layout, or no author style.
    // That much layout work takes up to about half of the tenth of a second a page may hold the main
    // thread (bench/WebPageBench); a long page of the app's own takes a quarter of it.
    long boxLayouts = 50'000;
    long selectorMatches = 20'000'000;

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
