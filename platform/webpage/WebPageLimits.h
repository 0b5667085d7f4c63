#pragma once

#include <cstddef>
#include <cstdint>

// How much of a page the web view reads, lays out, loads and draws. A page is read, styled and laid
// out in the page process (WebContentProcess), which is stopped from outside once it has spent what a
// page may spend of it (cpuSeconds, pageCpuSeconds, memoryBytes, wallSeconds): those bound every page,
// however its work is made up. What stays here besides bounds what the app itself is handed: how much of a page is
// read at all, its pictures and style sheets, and its faces, which the app draws the page's text in.
struct WebPageLimits {
    // A page's own bytes as loaded: what comes after is left out.
    size_t pageBytes = 4 * 1024 * 1024;
    // Read into the layout; what follows is left out.
    size_t elements = 4'096;
    size_t textBytes = 256 * 1024;

    // The cells of the grids of the page's tables, which the layout builds before any layout: rows of
    // cells as many as the widest row's columns, spanned columns included (a cell spanning rows keeps
    // its column taken in the rows below it). Rows past it are left out of the page.
    long tableCells = 20'000;

    // Faces a page makes, each at a size (its weight and style make the face; fonts that differ only in
    // their decoration, or in family names that lead to the same face, share one): the app loads each
    // to draw the page's text, a millisecond or more. Text past them is drawn in the nearest made, of
    // its family, style and boldness where one is, then of the nearest size. 24 draws a description
    // from a desktop editor in its own (headings, bold, italic, prices in coloured spans of several
    // sizes, small print, a table's headers).
    size_t fonts = 24;
    // Text is drawn at most this large, in points, whatever size the page asks for: a line of it, its
    // ascent and descent together, stays within the phone's screen (568 points).
    int fontSize = 480;

    // Pictures and style sheets a page loads, and the bytes of each; @import rules followed while the
    // page is styled (an import may lead back to its own sheet).
    size_t resources = 256;
    size_t styleSheetBytes = 1024 * 1024;
    size_t imageBytes = 16 * 1024 * 1024;
    size_t imports = 32;
    // What the page process may spend of its own CPU time: on one request of a page (its reading and
    // layout, or its layout again as its style sheets and pictures arrive), and on all of a page's
    // requests together, whichever processes they went to: the app counts them (four times as many of
    // each in a build with the sanitizers, whose code is that much slower). The slowest page a shop writes takes a tenth of a second a request; a page past
    // either is tried once more, cut short, in a fresh process, and fails past that.
    double cpuSeconds = 1;
    double pageCpuSeconds = 4;
    // What it may spend decoding one of the page's pictures (the app has its pictures decoded there,
    // where the decoder's own memory is the process's): a phone photo of 12 million pixels, saved
    // progressive, takes about a fifth of a second.
    double pictureCpuSeconds = 2;

    // The largest length a layout holds, in points (a browser's layout units: 2^25 - 1 pixels):
    // whatever a page asks for is held within it, on both sides of the channel.
    static constexpr double kMostLength = 33'554'431;
    // The characters a text operation of a drawing list holds at most, and the points it spans across
    // at most (about a screen, or its one cluster of glyphs where that is wider: at 480 points, a
    // glyph or two; or letters joined to each other, which no cut parts): a longer or wider run of
    // text is drawn in pieces, each no more work to lay out and draw than a line of a paragraph, or
    // than what a tile shows of it.
    static constexpr size_t kMostRunCharacters = 256;
    static constexpr int32_t kMostRunWidth = 512;

    bool operator==(const WebPageLimits&) const = default;
};
