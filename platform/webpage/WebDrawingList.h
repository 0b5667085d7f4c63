#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What drawing a laid-out page does, written down in the page process and drawn in the app
// (WebPagePainter): the operations of the layout engine's painting, in its order, in the page's
// coordinates (points from its top left, whole numbers as the layout has them). A long page makes
// hundreds of thousands of them, most of them a word each, so an operation is small: what only some
// kinds need lies in tables of their own, its text in one run of the list's text, its pictures and
// faces in tables named by index.
struct WebDrawingList {
    struct Rect {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Color {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        bool operator==(const Color&) const = default;
    };
    // Elliptical corners, each a horizontal and a vertical radius.
    struct Radii {
        int32_t topLeftX = 0, topLeftY = 0, topRightX = 0, topRightY = 0;
        int32_t bottomRightX = 0, bottomRightY = 0, bottomLeftX = 0, bottomLeftY = 0;
        bool any() const {
            return topLeftX > 0 || topLeftY > 0 || topRightX > 0 || topRightY > 0 || bottomRightX > 0 ||
                   bottomRightY > 0 || bottomLeftX > 0 || bottomLeftY > 0;
        }
        bool operator==(const Radii&) const = default;
    };

    // A face at a size as the page process made it, and the lines drawn along its text.
    struct Font {
        std::string faceName;   // the app's name for it ("PingFangSC-Regular", "Helvetica-Bold")
        int32_t points = 0;
        uint32_t decoration = 0;   // Decoration bits
        int32_t ascent = 0;
        int32_t descent = 0;
        bool operator==(const Font&) const = default;
    };
    enum Decoration : uint32_t { Underline = 1, LineThrough = 2, Overline = 4 };

    enum class Kind : uint8_t { Text = 1, Background, Borders, ListMarker, Clip, EndClip };
    enum class BorderStyle : uint8_t { None, Hidden, Dotted, Dashed, Solid };
    enum class Repeat : uint8_t { Both, AcrossOnly, DownOnly, None };
    enum class Marker : uint8_t { Other, Circle, Disc, Square };
    static constexpr uint32_t kNoPicture = UINT32_MAX;
    // Clip::detail
    enum ClipBounds : uint8_t { Across = 1, Down = 2 };
    // Operation::lead: a point in the text library's own units, in which glyphs are placed.
    static constexpr uint16_t kLeadUnits = 1024;

    struct Operation {
        Kind kind = Kind::Text;
        // ListMarker: its Marker; Clip: the ClipBounds it bounds (a clip of one direction leaves the
        // other open).
        uint8_t detail = 0;
        // Text: its face in fonts; Background: in backgrounds; Borders: in borders; ListMarker: its
        // picture in pictures (or kNoPicture); Clip: its corners in clipCorners.
        uint32_t index = 0;
        // Text: the word's box; Background: the border box; Borders: the box drawn round; ListMarker:
        // the marker's box; Clip: the clip.
        Rect box;
        Color color;   // Text, Background, ListMarker
        // Text: its run in texts.
        uint32_t text = 0;
        uint32_t textLength = 0;
        // Text: how far past the box's left edge its text starts, in kLeadUnits of a point: a piece of
        // a longer run starts where it lies in the run, between whole points.
        uint16_t lead = 0;
        bool operator==(const Operation&) const = default;
    };
    struct Side {
        int32_t width = 0;
        BorderStyle style = BorderStyle::None;
        Color color;
        bool operator==(const Side&) const = default;
    };
    struct Background {
        Radii radii;
        uint32_t picture = kNoPicture;   // in pictures
        Rect clipBox;                    // what the background fills
        Rect tile;                       // where its picture's first copy lies, and its size
        Repeat repeat = Repeat::Both;
        bool root = false;               // the canvas's background: it fills whatever is drawn
        bool operator==(const Background&) const = default;
    };
    struct Borders {
        Radii radii;
        Side sides[4];   // top, right, bottom, left
        bool operator==(const Borders&) const = default;
    };

    std::vector<Font> fonts;
    std::vector<std::string> pictures;   // absolute addresses
    std::string texts;
    std::vector<Background> backgrounds;
    std::vector<Borders> borders;
    std::vector<Radii> clipCorners;
    std::vector<Operation> operations;

    std::string_view textOf(const Operation& op) const { return std::string_view(texts).substr(op.text, op.textLength); }

    bool operator==(const WebDrawingList&) const = default;
};
