#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

// The pieces the web view's layout makes of a page's text: a line ends only between two of them.
// A word takes the one space that follows it before the next word; other white space stays one
// piece a character, as litehtml keeps it (preformatted text breaks its lines there). Chinese and
// Japanese text breaks between ideographs, a few of them a piece, a closing mark kept with what it
// closes and an opening one with what it opens, so no line starts with a comma. An emoji is broken
// around as an ideograph is, and kept whole: a pictograph with its skin tone, variation selector and
// what its joiners join, a flag's two letters, or a keycap (a digit, # or * in its keycap). A
// combining mark or a variation selector stays with the character it is drawn on, whatever that is
// (an ideograph's variant, an accented closing mark).
//
// litehtml makes an element of every piece, its own way a piece for every word, every space and
// every ideograph, and an element costs more to make and to place than its text costs to measure:
// a long description in fewer pieces is read and laid out in a fraction of the time.
class WebTextSplitter {
public:
    // Called with each piece in turn, and whether it is white space; false stops the splitting.
    using Piece = std::function<bool(std::string_view piece, bool space)>;

    // Splits the text; returns how many of its bytes the pieces given took.
    static size_t split(std::string_view text, const Piece& piece);

    // How many ideographs a piece holds at most.
    static constexpr int ideographsPerPiece = 2;

    // Ideographs, kana and the ideographic space: a line may break before and after each.
    static bool isIdeographic(char32_t c);
    // Where the emoji starting at byte `at` of the text ends; `at` when none starts there. Its
    // pictograph is one drawn as emoji (by default, or by the variation selector after it) or one a
    // line breaks around as around an ideograph (Unicode's line-break classes of ideographs and
    // emoji bases), or a keycap; a symbol drawn as text is none.
    static size_t emojiEnd(std::string_view text, size_t at);
};
