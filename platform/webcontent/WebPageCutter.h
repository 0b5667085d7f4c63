#pragma once

#include <memory>

namespace litehtml {
class element;
}

// Cuts a page built for the layout (internal to the web view's sources) where laying it out would
// cost more than its budget: what follows that point is taken out of the page, as if the page had
// ended there, so that all that is laid out is laid out whole, and nothing is drawn where an
// unfinished layout left it.
//
// What a layout costs is reckoned before it is made, in the units of WebPageLimits::boxLayouts, as
// WebPageContainer counts them while litehtml lays out: each box laid out, each piece of text placed
// (two fifths more for each inline element it is in), each cell of a table's grid gone through, each
// float placed against the floats before it in its box, each as many times as litehtml lays it out.
// That is once; twice for a box that shrinks to what it holds (an inline block, a float), four times
// for a positioned one; for what a table's cell holds, a handful of times a layout, however many
// tables are around it (its cell is laid out again only at a width it was not last laid out at), or
// three times at each layout of a table litehtml made itself around cells of a style's making.
class WebPageCutter {
public:
    // Cuts the page under root (the html element) to what `budget` lays out; root itself stays.
    // True when what was taken out held something a person would see: text, a picture, a list
    // marker, a background.
    static bool cut(const std::shared_ptr<litehtml::element>& root, double budget);

    // Takes `first` out of the page, and everything after it in document order; its ancestors stay.
    // True when what was taken out held something a person would see.
    static bool cutFrom(litehtml::element& first);

    // The work of placing a piece of text that many inline elements deep (WebPageLimits::boxLayouts).
    static double pieceWork(int inlineDepth) { return 1 + 0.4 * inlineDepth; }
    // What placing a float costs beyond its box, with that many floats placed before it in the box that
    // holds them: litehtml goes through them each to place it, to find the lines beside it, and to
    // clear what follows.
    static double floatWork(long floatsBefore) { return kFloatWork * static_cast<double>(floatsBefore); }

private:
    static constexpr double kFloatWork = 0.3;
};
