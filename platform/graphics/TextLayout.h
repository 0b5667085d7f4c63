#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSRange.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/NSAttributedString.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutLine PangoLayoutLine;
typedef struct _cairo cairo_t;

class UIColor;

// One shown line of a TextLayout.
struct TextLine {
    NSRange range;        // UTF-16 units; a line also owns the line break that ends it
    CGPoint origin;       // start of the baseline, from the top left of the layout
    CGFloat width = 0;
    CGFloat ascent = 0;   // above the baseline
    CGFloat descent = 0;  // below the baseline, positive
};

// A cluster of glyphs of a shown line, which is drawn whole: its first character (UTF-16), and where
// it lies across, from the layout's left edge.
struct TextCluster {
    NSUInteger index = 0;
    CGFloat left = 0;
    CGFloat right = 0;
};

// An attributed text laid out in a box: what is measured is what is drawn (CGContext::drawTextLayout
// draws exactly these lines), so a measured height is the drawn height at any scale.
//
// The box's width wraps the text (a width of 0 or less, or a huge one, never wraps); its height and
// numberOfLines (0 for any number) limit the lines shown: only whole lines that fit are kept. The
// paragraph style of the first character chooses how lines break: by words (falling back to
// characters inside a word too long for the width) or by characters; the truncating modes wrap by
// words and, when text remains past the last shown line, end that line within the width with an
// ellipsis at its head, middle or tail; clipping wraps by words too, except with numberOfLines 1,
// where the line runs on unwrapped and drawing cuts it at the width.
//
// Coordinates are in points from the top left of the layout, y downward. A layout belongs to the
// thread that made it (Pango objects are not shared between threads).
//
// Glyphs of up to kLargestKeptGlyph device pixels a em are drawn from images of them that the drawing
// library keeps, the last 8,192 of them (256 pages of 32 glyphs, its own bound by count): at this
// size about 45 MB at most, however many texts are drawn (a page of a few thousand different
// ideographs at a body text's size keeps a few megabytes). Lines of larger glyphs are filled from the
// glyphs' outlines each time, as the phone's own text drawing does for large text, which keeps
// nothing of their size (a glyph 480 points high at two pixels a point would keep an image of a
// megabyte). The glyphs of colour fonts (emoji) are pictures, not outlines, and are drawn as pictures
// at every size: larger than the font's own pictures (109 pixels a em for Noto Color Emoji), each is
// made at the font's size, which the drawing library keeps, and scaled as it is drawn.
class TextLayout {
public:
    static constexpr CGFloat kLargestKeptGlyph = 48;

    explicit TextLayout(const NSAttributedString& text, CGSize box = CGSizeZero, NSInteger numberOfLines = 0);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The layout the constructor would make, shared with whoever on this thread lately asked for the
    // same text with the same attributes, box and line limit: a label measured and then drawn, or a
    // row that shows again a text it showed before, lays it out once. The last few hundred are kept.
    static std::shared_ptr<const TextLayout> shared(const NSAttributedString& text, CGSize box = CGSizeZero,
                                                    NSInteger numberOfLines = 0);

    // The width of the widest shown line and the height of the shown lines.
    CGSize size() const { return size_; }
    const std::vector<TextLine>& lines() const { return lines_; }
    // Some of the text is not shown: lines were dropped or a line was cut.
    bool isTruncated() const { return truncated_; }

    // The caret index (UTF-16) nearest to the point, in the line at the point's height (the first or
    // last line above or below them all): a point on the right half of a character gives the index
    // after it. -1 when no line is shown.
    NSInteger characterIndexAtPoint(CGPoint point) const;
    // The same within one line, x measured from the line's origin.
    NSInteger characterIndexInLine(size_t line, CGFloat x) const;
    // The box of one character: its advance across, and its font's ascent and descent around the
    // baseline. CGRectNull for an index past the text or in text that is not shown.
    CGRect rectOfCharacterAtIndex(NSUInteger index) const;

    // The clusters of a shown line in the order of its text (none for a line not shown): where a
    // text may be cut to be drawn in pieces, each where it lies in the whole.
    std::vector<TextCluster> clusters(size_t line) const;
    // Whether this layout's line draws as `whole`'s line draws the characters of `range` (UTF-16, of
    // whole's text), this one's left edge put `left` points past whole's: the same glyphs of the same
    // fonts in the same places. A piece of text cut where shaping reaches across the cut (letters
    // joined to each other, a pair kerned) draws otherwise alone. Both of one line.
    bool drawsAsPartOf(const TextLayout& whole, NSRange range, CGFloat left) const;

    // Characters that no installed font could draw.
    int unknownGlyphsCount() const;

    // How many layouts this process has made, on any thread (those `shared` found kept are not made
    // again): what tests read to see that a laid-out text is reused rather than made again.
    static uint64_t layoutsMade();

    // Draws the shown lines with their top left at `origin` in the cairo context's user space; used by
    // CGContext.
    void drawInCairo(cairo_t* cr, CGPoint origin) const;

private:
    // A thick underline, which Pango cannot draw: byte offsets in text_, and its colour (the text's
    // when none is given).
    struct ThickUnderline {
        size_t start = 0;
        size_t end = 0;
        std::shared_ptr<UIColor> color;
    };

    void layOut(CGSize box, NSInteger numberOfLines);
    void drawThickUnderlines(cairo_t* cr, size_t lineIndex, CGPoint origin) const;
    void collectLines(size_t keep);
    NSUInteger utf16IndexOfByte(size_t byte) const;

    std::string text_;
    std::vector<size_t> byteOfUnit_;        // UTF-16 index → byte offset (one past the end included)
    std::vector<NSUInteger> unitOfByte_;    // byte offset → UTF-16 index
    PangoLayout* layout_ = nullptr;
    std::vector<PangoLayoutLine*> shownLines_;   // owned by layout_
    std::vector<CGFloat> lineLeftEdges_;         // where each line's own coordinates start
    std::vector<CGFloat> lineShifts_;            // paragraph spacing above each line
    CGFloat paragraphSpacing_ = 0;
    std::vector<TextLine> lines_;
    CGSize size_;
    CGFloat clipWidth_ = 0;                      // > 0: drawing stops at this width
    bool truncated_ = false;
    std::vector<ThickUnderline> thickUnderlines_;
};
