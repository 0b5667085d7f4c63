#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// How much of a page the web view lays out, loads and draws, so that a hostile page holds the main
// thread and memory for a bounded while. Each is far beyond what the app's own pages need.
struct WebPageLimits {
    // Read into the layout; what follows is left out. Making the layout's elements costs the most of
    // showing a long page: some 25 µs an element (its style matched against every rule of the page's
    // default sheet, then read property by property) and 2.5 µs a piece of text (a word, a space, two
    // ideographs: WebTextSplitter), both more the deeper they lie (styles are inherited through every
    // element around them), some 300 bytes of memory a piece, and 10 µs for each different word,
    // measured once through Pango. buildWork counts that cost in half microseconds: a piece costs 5
    // and an eighth for each element it is in, a word 20 more the first time it comes, an element 45
    // and a third for each, a table cell 65, a box litehtml makes for a table of a style's making 20
    // and two fifths for each (WebTableBoxes), and the words of a ::before or ::after as many pieces
    // for every element it is made for. White space a browser collapses costs nothing: it is not read
    // into the layout (WebDocument). 120,000 (60 ms) reads 90 KB of Chinese text whole, a table of
    // 100 rows of eight cells, or 8,000 words beside 200 pictures and a 100-row table of a piece's
    // specifics.
    size_t elements = 4'096;
    size_t textBytes = 256 * 1024;
    long buildWork = 120'000;

    // The grids of the page's tables, which the layout builds before any layout: rows of cells as
    // many as the widest row's columns, spanned columns included, and for each cell placed a look at
    // every row above it for a cell spanning down to it (a 256th of a cell each). Rows past it are
    // left out of the page.
    long tableCells = 20'000;

    // What one layout of the page may cost, whatever reading it cost, in placements of a piece of text
    // (half a microsecond each; a grid's cell costs one): a layout counts every box laid out, every
    // piece of text placed (two fifths more for each inline element it is in, which it looks
    // through), every cell of a table's grid gone through, every float placed before a float in its
    // box (three tenths each), each as many times as litehtml lays it out (WebPageCutter). A page
    // whose layout would cost more is cut, before it is laid out, where it would pass it: 100,000
    // (50 ms) lays out 90 KB of Chinese text in three tables one inside the other whole.
    long boxLayouts = 100'000;
    // How many times a selector is matched against an element (descendant selectors try every
    // ancestor, which grows exponentially; 12 ns each), a pseudo-class of where an element stands
    // among its siblings a match for every four of them it walks through: what is left once they are
    // spent gets no author style.
    long selectorMatches = 2'000'000;

    // Faces a page makes, each at a size (its weight and style make the face; fonts that differ only in
    // their decoration, or in family names that lead to the same face, share one): Pango loads each,
    // a millisecond or more, more on a busy phone. Text past them is drawn in the nearest made, of its
    // family, style and boldness where one is, then of the nearest size. 24 draws a description from a
    // desktop editor in its own (headings, bold, italic, prices in coloured spans of several sizes,
    // small print, a table's headers).
    size_t fonts = 24;

    // What reading, styling and laying out a page may take of the thread, in seconds of its own time,
    // whatever the reckonings above allow: each counts the work it knows of, this all of it. Where it
    // runs out while the page is styled, the page ends before the element it had reached; where it
    // runs out while the page is laid out, the page is cut to what lays out, at the pace of what was
    // done, in a quarter more, and laid out again. A page is never drawn from a layout left
    // unfinished.
    double seconds = 0.125;
    // The clock that time is read on, in seconds: none for the thread's own CPU time, or the process's
    // test clock where one is installed (WebPageTime).
    std::function<double()> clock;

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
