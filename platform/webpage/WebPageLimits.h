#pragma once

#include <cstddef>
#include <cstdint>

// How much of a page the web view reads, lays out, loads and draws. A page is read, styled and laid
// out in the page process (WebContentProcess), which is stopped from outside once it has spent what a
// page may spend of it (cpuSeconds, memoryBytes, wallSeconds): those bound every page, however its
// work is made up. What stays here besides bounds what the app itself is handed: how much of a page is
// read at all, its pictures and style sheets, and its faces, which the app draws the page's text in.
struct WebPageLimits {
    // A page's own bytes as loaded: what comes after is left out.
    size_t pageBytes = 4 * 1024 * 1024;
    // Read into the layout; what follows is left out.
    size_t elements = 4'096;
    size_t textBytes = 256 * 1024;

    // The grids of the page's tables, which the layout builds before any layout: rows of cells as
    // many as the widest row's columns, spanned columns included, and for each cell placed a look at
    // every row above it for a cell spanning down to it (a 256th of a cell each). Rows past it are
    // left out of the page.
    long tableCells = 20'000;

    // What one layout of the page may cost, in placements of a piece of text: a layout counts every
    // box laid out, every piece of text placed (two fifths more for each inline element it is in,
    // which it looks through), every cell of a table's grid gone through, every float placed before a
    // float in its box (three tenths each), each as many times as litehtml lays it out
    // (WebPageCutter). A page whose layout would cost more is cut, before it is laid out, where it
    // would pass it, so that what is drawn of it is laid out whole: 100,000 lays out 90 KB of Chinese
    // text in three tables one inside the other whole.
    long boxLayouts = 100'000;

    // Faces a page makes, each at a size (its weight and style make the face; fonts that differ only in
    // their decoration, or in family names that lead to the same face, share one): the app loads each
    // to draw the page's text, a millisecond or more. Text past them is drawn in the nearest made, of
    // its family, style and boldness where one is, then of the nearest size. 24 draws a description
    // from a desktop editor in its own (headings, bold, italic, prices in coloured spans of several
    // sizes, small print, a table's headers).
    size_t fonts = 24;
    // Text is drawn at most this large, in points, whatever size the page asks for.
    int fontSize = 512;

    // Pictures and style sheets a page loads, and the bytes of each; @import rules followed while the
    // page is styled (an import may lead back to its own sheet).
    size_t resources = 256;
    size_t styleSheetBytes = 1024 * 1024;
    size_t imageBytes = 16 * 1024 * 1024;
    size_t imports = 32;
    // The pixels of all the page's pictures together, on top of each picture's own limit
    // (ImageCodec::maximumPixels); 0 for twice that limit.
    uint64_t imagePixels = 0;

    // What the page process may spend on one page, its style sheets and pictures arriving later
    // included: seconds of its own CPU time (four times as many in a build with the sanitizers, whose
    // code is that much slower). The slowest page a shop writes takes a tenth of a second; a page past
    // this is cut and tried once more in a fresh process, then shown empty.
    double cpuSeconds = 1;
    // All of a page's requests together, its pictures and style sheets arriving later included.
    double pageCpuSeconds = 4;

    bool operator==(const WebPageLimits&) const = default;
};
