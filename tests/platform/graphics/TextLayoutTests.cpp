#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ui/PixelReading.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

const std::string kSentence = "The quick brown fox jumps over the lazy dog by the quay";

NSTextAttributes withFont(const std::string& name, CGFloat size) {
    NSTextAttributes attributes;
    attributes.font = UIFont::fontWithName(name, size);
    return attributes;
}

NSTextAttributes withBreakMode(NSTextAttributes attributes, NSLineBreakMode mode) {
    NSParagraphStyle style;
    style.lineBreakMode = mode;
    attributes.paragraphStyle = style;
    return attributes;
}

// The layout drawn at (0, 0) into a transparent context at `scale`.
std::unique_ptr<CGContext> drawn(const TextLayout& layout, CGSize canvas, CGFloat scale) {
    auto context = std::make_unique<CGContext>(canvas, false, scale);
    context->drawTextLayout(layout, CGPointZero);
    return context;
}

TEST(TextLayout, ChineseTextHasAFaceForEveryCharacter) {
    const std::string goods = "购物车里的优惠券";
    for (const std::string font : {"PingFangSC-Light", "PingFangSC-Regular", "Helvetica"}) {
        SCOPED_TRACE(font);
        const TextLayout layout(NSAttributedString(goods, withFont(font, 14)));
        EXPECT_EQ(layout.unknownGlyphsCount(), 0);
        // Eight full-width characters are close to eight ems wide.
        EXPECT_GT(layout.size().width, 8 * 14 * 0.9);
        EXPECT_LT(layout.size().width, 8 * 14 * 1.1);
        ASSERT_EQ(layout.lines().size(), 1u);
        EXPECT_EQ(layout.lines()[0].range, NSMakeRange(0, 8));
    }
}

TEST(TextLayout, NarrowerWidthsWrapIntoMoreLinesThatCoverTheText) {
    const NSAttributedString text(kSentence, withFont("Helvetica", 14));
    size_t previousLines = 0;
    CGFloat previousHeight = 0;
    for (const CGFloat width : {1000.0, 200.0, 120.0, 70.0}) {
        SCOPED_TRACE(width);
        const TextLayout layout(text, CGSizeMake(width, 0));
        EXPECT_GT(layout.lines().size(), previousLines);
        EXPECT_GT(layout.size().height, previousHeight);
        EXPECT_LE(layout.size().width, width);
        EXPECT_FALSE(layout.isTruncated());
        NSUInteger next = 0;
        for (const TextLine& line : layout.lines()) {
            EXPECT_EQ(line.range.location, next);
            EXPECT_LE(line.width, width + 1e-6);
            next = NSMaxRange(line.range);
        }
        EXPECT_EQ(next, text.length());
        previousLines = layout.lines().size();
        previousHeight = layout.size().height;
    }
}

TEST(TextLayout, MeasuredHeightIsTheDrawnHeight) {
    // The last line holds descenders ("quay"), whose ink reaches down to the font's descent.
    const NSAttributedString text(kSentence, withFont("Helvetica", 14));
    const TextLayout layout(text, CGSizeMake(90, 0));
    ASSERT_GE(layout.lines().size(), 3u);
    const CGFloat height = layout.size().height;
    for (const CGFloat scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const auto context = drawn(layout, CGSizeMake(100, height + 30), scale);
        const auto ink = inkBounds(*context);
        ASSERT_TRUE(ink);
        const CGFloat inkBottom = (ink->bottom + 1) / scale;
        EXPECT_LE(inkBottom, height + 1);
        EXPECT_GE(inkBottom, height - layout.lines().back().descent - 1);
        EXPECT_LT(ink->top / scale, layout.lines()[0].ascent);
    }
    EXPECT_EQ(boundingRectWithSize(text, CGSizeMake(90, 0)).size.height, height);
}

TEST(TextLayout, WordWrappingKeepsWordsWholeAndCharacterWrappingFillsTheLine) {
    const NSTextAttributes font = withFont("Helvetica", 14);
    const std::string text = "ab abcdefghijklmnop";
    const CGFloat width = TextLayout(NSAttributedString("ab abcdefg", font)).size().width;
    const TextLayout byWord(NSAttributedString(text, withBreakMode(font, NSLineBreakMode::ByWordWrapping)), CGSizeMake(width, 0));
    const TextLayout byCharacter(NSAttributedString(text, withBreakMode(font, NSLineBreakMode::ByCharWrapping)),
                                 CGSizeMake(width, 0));
    ASSERT_GE(byWord.lines().size(), 2u);
    EXPECT_EQ(byWord.lines()[0].range, NSMakeRange(0, 3));   // "ab " — the long word starts the next line
    ASSERT_GE(byCharacter.lines().size(), 2u);
    EXPECT_GE(byCharacter.lines()[0].range.length, 9u);
}

// Pango inserts a hyphen where it breaks inside a word unless told not to; the phone never does.
// Each line is measured and drawn as its own characters alone would be.
TEST(TextLayout, AWordBrokenAcrossLinesGetsNoHyphen) {
    const NSTextAttributes font = withFont("Helvetica", 20);
    const std::string word = "wrappingwrappingwrapping";
    for (const NSLineBreakMode mode : {NSLineBreakMode::ByCharWrapping, NSLineBreakMode::ByWordWrapping}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const TextLayout layout(NSAttributedString(word, withBreakMode(font, mode)), CGSizeMake(70, 0));
        ASSERT_GE(layout.lines().size(), 3u);
        const auto context = drawn(layout, CGSizeMake(100, layout.size().height + 10), 2);
        const NSData pixels = context->bgraPixels();
        CGFloat widest = 0;
        for (const TextLine& line : layout.lines()) {
            const std::string own = word.substr(line.range.location, line.range.length);
            SCOPED_TRACE(own);
            const CGFloat ownWidth = TextLayout(NSAttributedString(own, font)).size().width;
            EXPECT_NEAR(line.width, ownWidth, 0.01);
            widest = std::max(widest, ownWidth);

            // The rightmost ink in the line's band is that of its last character.
            size_t right = 0;
            const auto top = static_cast<size_t>(std::max(0.0, (line.origin.y - line.ascent) * 2));
            const auto bottom = static_cast<size_t>((line.origin.y + line.descent) * 2);
            for (size_t y = top; y < bottom && y < context->pixelHeight(); ++y) {
                for (size_t x = 0; x < context->pixelWidth(); ++x) {
                    if (pixelAt(pixels, context->pixelWidth(), x, y).alpha >= 40) right = std::max(right, x);
                }
            }
            EXPECT_GT(right, 0u);
            EXPECT_LE(right / 2.0, line.origin.x + ownWidth + 0.5);
        }
        EXPECT_NEAR(layout.size().width, widest, 0.01);
    }
}

struct TruncationCase {
    NSLineBreakMode mode;
    NSInteger numberOfLines;
    CGFloat height;
    size_t expectedLines;
};

TEST(TextLayout, TruncationEndsTheLastShownLineWithinTheWidth) {
    const TruncationCase cases[] = {
        {NSLineBreakMode::ByTruncatingTail, 1, 0, 1},
        {NSLineBreakMode::ByTruncatingHead, 1, 0, 1},
        {NSLineBreakMode::ByTruncatingMiddle, 1, 0, 1},
        {NSLineBreakMode::ByTruncatingTail, 2, 0, 2},
        {NSLineBreakMode::ByTruncatingTail, 0, 40, 2},   // two lines of 15.6 fit in 40
    };
    const CGFloat width = 120;
    for (const TruncationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", lines " << c.numberOfLines);
        const NSAttributedString text(kSentence, withBreakMode(withFont("Helvetica", 14), c.mode));
        const TextLayout layout(text, CGSizeMake(width, c.height), c.numberOfLines);
        EXPECT_TRUE(layout.isTruncated());
        ASSERT_EQ(layout.lines().size(), c.expectedLines);
        EXPECT_LE(layout.size().width, width);
        // The last line stands for the rest of the text, so it is cut close to the width.
        EXPECT_GT(layout.lines().back().width, width * 0.7);
        const auto context = drawn(layout, CGSizeMake(200, 60), 2);
        const auto ink = inkBounds(*context);
        ASSERT_TRUE(ink);
        EXPECT_LE((ink->right + 1) / 2.0, width + 0.5);
    }
    // Room for everything: nothing is cut.
    const NSAttributedString shortText("Cart", withBreakMode(withFont("Helvetica", 14), NSLineBreakMode::ByTruncatingTail));
    EXPECT_FALSE(TextLayout(shortText, CGSizeMake(120, 0), 1).isTruncated());
}

TEST(TextLayout, HeightAndLineLimitsKeepWholeLinesOnly) {
    const NSAttributedString text(kSentence, withFont("Helvetica", 14));
    const CGFloat lineHeight = UIFont::fontWithName("Helvetica", 14)->lineHeight();
    const TextLayout all(text, CGSizeMake(90, 0));
    ASSERT_GE(all.lines().size(), 4u);
    const TextLayout byHeight(text, CGSizeMake(90, lineHeight * 2.5));
    EXPECT_EQ(byHeight.lines().size(), 2u);
    EXPECT_NEAR(byHeight.size().height, 2 * lineHeight, 1e-3);
    EXPECT_TRUE(byHeight.isTruncated());
    const TextLayout byCount(text, CGSizeMake(90, 0), 3);
    EXPECT_EQ(byCount.lines().size(), 3u);
    EXPECT_EQ(byCount.lines()[2].range, all.lines()[2].range);
    // What is not shown has no character rectangle.
    EXPECT_TRUE(CGRectIsNull(byCount.rectOfCharacterAtIndex(NSMaxRange(all.lines()[2].range))));
}

TEST(TextLayout, ClippingASingleLineCutsItAtTheWidth) {
    const NSAttributedString text(kSentence, withBreakMode(withFont("Helvetica", 14), NSLineBreakMode::ByClipping));
    const TextLayout layout(text, CGSizeMake(100, 0), 1);
    ASSERT_EQ(layout.lines().size(), 1u);
    EXPECT_EQ(layout.lines()[0].range.length, text.length());
    EXPECT_EQ(layout.size().width, 100);
    EXPECT_TRUE(layout.isTruncated());
    const auto ink = inkBounds(*drawn(layout, CGSizeMake(400, 30), 1));
    ASSERT_TRUE(ink);
    EXPECT_LT(ink->right, 100u);
    EXPECT_GT(ink->right, 90u);
}

TEST(TextLayout, ParagraphStyleSpacesIndentsAndAligns) {
    const NSTextAttributes plain = withFont("Helvetica", 14);
    const TextLayout reference(NSAttributedString(kSentence, plain), CGSizeMake(120, 0));
    ASSERT_EQ(reference.lines().size(), 4u);

    NSTextAttributes spaced = plain;
    NSParagraphStyle style;
    style.lineSpacing = 5;
    spaced.paragraphStyle = style;
    const TextLayout withSpacing(NSAttributedString(kSentence, spaced), CGSizeMake(120, 0));
    EXPECT_NEAR(withSpacing.size().height, reference.size().height + 3 * 5, 1e-3);
    EXPECT_NEAR(withSpacing.lines()[1].origin.y - withSpacing.lines()[0].origin.y,
                reference.lines()[1].origin.y - reference.lines()[0].origin.y + 5, 1e-3);

    // Paragraph spacing opens a gap after each line break only, and the gap is drawn too.
    NSTextAttributes paragraphs = plain;
    style = {};
    style.paragraphSpacing = 7;
    paragraphs.paragraphStyle = style;
    const std::string twoParagraphs = "Fresh milk\nToday only";
    const TextLayout tight(NSAttributedString(twoParagraphs, plain));
    const TextLayout apart(NSAttributedString(twoParagraphs, paragraphs));
    ASSERT_EQ(apart.lines().size(), 2u);
    EXPECT_EQ(apart.lines()[0].origin.y, tight.lines()[0].origin.y);
    EXPECT_NEAR(apart.lines()[1].origin.y, tight.lines()[1].origin.y + 7, 1e-3);
    EXPECT_NEAR(apart.size().height, tight.size().height + 7, 1e-3);
    EXPECT_NEAR(apart.rectOfCharacterAtIndex(11).origin.y, tight.rectOfCharacterAtIndex(11).origin.y + 7, 1e-3);
    EXPECT_EQ(apart.characterIndexAtPoint({1, apart.lines()[1].origin.y - 3}), 11);
    const auto tightInk = inkBounds(*drawn(tight, CGSizeMake(100, 60), 1));
    const auto apartInk = inkBounds(*drawn(apart, CGSizeMake(100, 60), 1));
    EXPECT_EQ(apartInk->bottom, tightInk->bottom + 7);

    NSTextAttributes indented = plain;
    style = {};
    style.firstLineHeadIndent = 22;
    indented.paragraphStyle = style;
    const TextLayout withIndent(NSAttributedString(kSentence, indented), CGSizeMake(120, 0));
    EXPECT_EQ(withIndent.lines()[0].origin.x, 22);
    EXPECT_EQ(withIndent.lines()[1].origin.x, 0);
    EXPECT_LE(withIndent.lines()[0].width, 120 - 22);

    for (const auto& [alignment, share] : {std::pair{NSTextAlignment::Center, 0.5}, std::pair{NSTextAlignment::Right, 1.0}}) {
        NSTextAttributes aligned = plain;
        style = {};
        style.alignment = alignment;
        aligned.paragraphStyle = style;
        const TextLayout layout(NSAttributedString("Cart", aligned), CGSizeMake(200, 0));
        EXPECT_NEAR(layout.lines()[0].origin.x, (200 - layout.lines()[0].width) * share, 0.01);
    }
}

TEST(TextLayout, RangesTakeTheirOwnFontColourKerningAndUnderline) {
    // "big" in a larger face: its line is taller and its characters' boxes are taller.
    NSAttributedString mixed("small big", withFont("Helvetica", 12));
    mixed.addAttributes(withFont("Helvetica", 30), NSMakeRange(6, 3));
    const TextLayout layout(mixed);
    const auto large = UIFont::fontWithName("Helvetica", 30);
    EXPECT_NEAR(layout.size().height, large->lineHeight(), 0.01);
    EXPECT_GT(layout.rectOfCharacterAtIndex(7).size.height, 2 * layout.rectOfCharacterAtIndex(1).size.height);
    // Both share the baseline.
    EXPECT_NEAR(CGRectGetMaxY(layout.rectOfCharacterAtIndex(7)) - layout.rectOfCharacterAtIndex(7).size.height - layout.lines()[0].origin.y,
                -large->ascender(), 0.01);

    // Colours by range: red then blue.
    NSTextAttributes red = withFont("Helvetica", 30);
    red.foregroundColor = UIColor::redColor();
    NSAttributedString coloured("HHHHHH", red);
    NSTextAttributes blue;
    blue.foregroundColor = UIColor::blueColor();
    coloured.addAttributes(blue, NSMakeRange(3, 3));
    const TextLayout colourLayout(coloured);
    const auto context = drawn(colourLayout, CGSizeMake(200, 40), 1);
    const CGRect first = colourLayout.rectOfCharacterAtIndex(0);
    const CGRect last = colourLayout.rectOfCharacterAtIndex(5);
    // The left stem of an H, half way up.
    const Pixel left = pixelAt(*context, static_cast<size_t>(first.origin.x + 4), static_cast<size_t>(colourLayout.lines()[0].origin.y - 10));
    const Pixel right = pixelAt(*context, static_cast<size_t>(last.origin.x + 4), static_cast<size_t>(colourLayout.lines()[0].origin.y - 10));
    EXPECT_TRUE(near(left, {255, 0, 0, 255}, 20)) << left;
    EXPECT_TRUE(near(right, {0, 0, 255, 255}, 20)) << right;

    // Kerning adds its amount after each character.
    NSTextAttributes kerned = withFont("Helvetica", 14);
    kerned.kern = 2;
    const CGFloat plainWidth = TextLayout(NSAttributedString("abcdef", withFont("Helvetica", 14))).size().width;
    EXPECT_NEAR(TextLayout(NSAttributedString("abcdef", kerned)).size().width, plainWidth + 6 * 2, 2.5);

    // An underline inks below the baseline, where "mmm" has no ink of its own.
    NSTextAttributes underlined = withFont("Helvetica", 20);
    underlined.underlineStyle = NSUnderlineStyle::Single;
    const TextLayout plain(NSAttributedString("mmm", withFont("Helvetica", 20)));
    const TextLayout withLine(NSAttributedString("mmm", underlined));
    const CGFloat baseline = plain.lines()[0].origin.y;
    EXPECT_LE((inkBounds(*drawn(plain, CGSizeMake(60, 30), 1))->bottom), baseline + 0.5);
    EXPECT_GT((inkBounds(*drawn(withLine, CGSizeMake(60, 30), 1))->bottom), baseline + 0.5);
}

TEST(TextLayout, CharacterAtPointAndCharacterRectangleAgree) {
    // Latin, Chinese and a character outside the basic plane (two UTF-16 units) over several lines.
    const std::string text = "Go 购物车 \U0001F6D2 fresh milk 优惠券 today";
    const NSAttributedString attributed(text, withFont("PingFangSC-Regular", 16));
    const TextLayout layout(attributed, CGSizeMake(110, 0));
    ASSERT_GE(layout.lines().size(), 2u);
    EXPECT_EQ(NSMaxRange(layout.lines().back().range), attributed.length());

    size_t checked = 0;
    for (const TextLine& line : layout.lines()) {
        for (NSUInteger i = line.range.location; i < NSMaxRange(line.range); ++i) {
            if (i == 8) continue;   // the second unit of the trolley's surrogate pair
            const CGRect box = layout.rectOfCharacterAtIndex(i);
            ASSERT_FALSE(CGRectIsNull(box)) << i;
            if (box.size.width < 1) continue;   // a space at a line end takes no room
            SCOPED_TRACE(i);
            EXPECT_LT(box.origin.y, line.origin.y);   // the box stands on the line's baseline
            EXPECT_GT(CGRectGetMaxY(box), line.origin.y);
            const CGFloat middle = CGRectGetMidY(box);
            // The left part of a character finds it; its right part finds the caret after it.
            EXPECT_EQ(layout.characterIndexAtPoint({box.origin.x + box.size.width * 0.25, middle}), static_cast<NSInteger>(i));
            const NSInteger after = layout.characterIndexAtPoint({box.origin.x + box.size.width * 0.75, middle});
            EXPECT_EQ(after, static_cast<NSInteger>(i + (i == 7 ? 2 : 1)));
            ++checked;
        }
    }
    EXPECT_GT(checked, 20u);
    // Points outside every line answer for the nearest line.
    EXPECT_EQ(layout.characterIndexAtPoint({-5, -5}), 0);
    EXPECT_EQ(layout.characterIndexAtPoint({1000, 1000}), static_cast<NSInteger>(attributed.length()));
    EXPECT_TRUE(CGRectIsNull(layout.rectOfCharacterAtIndex(attributed.length())));
}

TEST(TextLayout, EmptyTextHasNoLines) {
    const TextLayout layout(NSAttributedString("", withFont("Helvetica", 14)), CGSizeMake(100, 0));
    EXPECT_TRUE(layout.lines().empty());
    EXPECT_EQ(layout.size(), CGSizeZero);
    EXPECT_EQ(layout.characterIndexAtPoint({1, 1}), -1);
    EXPECT_TRUE(CGRectIsNull(layout.rectOfCharacterAtIndex(0)));
}

// One input of a shared layout: the text with its attributes, the box and the line limit.
struct LayoutInput {
    std::string what;
    NSAttributedString text;
    CGSize box = CGSizeMake(120, 0);
    NSInteger lines = 0;
};

std::vector<LayoutInput> inputsThatDifferInOneThing() {
    const auto base = [] { return withFont("Helvetica", 14); };
    const auto with = [&](const std::string& what, auto change) {
        LayoutInput input{what, NSAttributedString(kSentence, base())};
        change(input);
        return input;
    };
    const auto styled = [&](const std::string& what, auto change) {
        return with(what, [&](LayoutInput& input) {
            NSTextAttributes attributes = base();
            NSParagraphStyle style;
            change(style);
            attributes.paragraphStyle = style;
            input.text = NSAttributedString(kSentence, attributes);
        });
    };
    const auto attributed = [&](const std::string& what, auto change) {
        return with(what, [&](LayoutInput& input) {
            NSTextAttributes attributes = base();
            change(attributes);
            input.text = NSAttributedString(kSentence, attributes);
        });
    };
    return {
        with("the base", [](LayoutInput&) {}),
        with("another text", [](LayoutInput& input) { input.text = NSAttributedString("The quick brown fox", withFont("Helvetica", 14)); }),
        with("another size", [](LayoutInput& input) { input.text = NSAttributedString(kSentence, withFont("Helvetica", 15)); }),
        with("another face", [](LayoutInput& input) { input.text = NSAttributedString(kSentence, withFont("Helvetica-Bold", 14)); }),
        attributed("a colour", [](NSTextAttributes& a) { a.foregroundColor = UIColor::colorWithRed(1, 0, 0, 1); }),
        attributed("kerning", [](NSTextAttributes& a) { a.kern = 1; }),
        attributed("an underline", [](NSTextAttributes& a) { a.underlineStyle = NSUnderlineStyle::Single; }),
        attributed("a thick underline", [](NSTextAttributes& a) { a.underlineStyle = NSUnderlineStyle::Thick; }),
        attributed("an underline colour", [](NSTextAttributes& a) {
            a.underlineStyle = NSUnderlineStyle::Single;
            a.underlineColor = UIColor::colorWithRed(0, 0, 1, 1);
        }),
        styled("centred", [](NSParagraphStyle& s) { s.alignment = NSTextAlignment::Center; }),
        styled("wrapped by characters", [](NSParagraphStyle& s) { s.lineBreakMode = NSLineBreakMode::ByCharWrapping; }),
        styled("truncated", [](NSParagraphStyle& s) { s.lineBreakMode = NSLineBreakMode::ByTruncatingTail; }),
        styled("spaced lines", [](NSParagraphStyle& s) { s.lineSpacing = 3; }),
        styled("an indent", [](NSParagraphStyle& s) { s.firstLineHeadIndent = 6; }),
        with("a bold range", [](LayoutInput& input) { input.text.addAttributes(withFont("Helvetica-Bold", 14), NSMakeRange(4, 5)); }),
        with("the bold range moved", [](LayoutInput& input) { input.text.addAttributes(withFont("Helvetica-Bold", 14), NSMakeRange(10, 5)); }),
        with("a wider box", [](LayoutInput& input) { input.box.width = 140; }),
        with("a lower box", [](LayoutInput& input) { input.box.height = 20; }),
        with("a line limit", [](LayoutInput& input) { input.lines = 2; }),
    };
}

TEST(TextLayout, ASharedLayoutIsReusedForTheSameInputOnlyAndDrawsAsAFreshOne) {
    const auto inputs = inputsThatDifferInOneThing();
    std::vector<std::shared_ptr<const TextLayout>> shared;
    for (const auto& input : inputs) shared.push_back(TextLayout::shared(input.text, input.box, input.lines));

    const uint64_t made = TextLayout::layoutsMade();
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].what);
        // Asked again with an equal input built anew (new fonts and colours of the same values).
        const auto again = inputsThatDifferInOneThing()[i];
        EXPECT_EQ(TextLayout::shared(again.text, again.box, again.lines), shared[i]);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(shared[i], shared[j]) << "the same as " << inputs[j].what;

        const TextLayout fresh(inputs[i].text, inputs[i].box, inputs[i].lines);
        EXPECT_EQ(shared[i]->size(), fresh.size());
        EXPECT_EQ(shared[i]->isTruncated(), fresh.isTruncated());
        EXPECT_EQ(drawn(*shared[i], CGSizeMake(150, 120), 2)->bgraPixels(), drawn(fresh, CGSizeMake(150, 120), 2)->bgraPixels());
    }
    EXPECT_EQ(TextLayout::layoutsMade(), made + inputs.size()) << "only the fresh layouts were made";
}

TEST(TextLayout, SharedLayoutsAreKeptPerThreadAndOnlyTheRecentOnes) {
    const NSAttributedString text(kSentence, withFont("Helvetica", 14));
    const auto here = TextLayout::shared(text);

    std::shared_ptr<const TextLayout> there;
    std::thread([&] { there = TextLayout::shared(text); }).join();
    EXPECT_NE(there, here) << "a layout belongs to the thread that made it";
    EXPECT_EQ(there->size(), here->size());

    // Hundreds of other texts later the first is made again, while one asked for all along stays.
    const auto kept = TextLayout::shared(NSAttributedString("kept", withFont("Helvetica", 14)));
    for (int i = 0; i < 600; ++i) {
        TextLayout::shared(NSAttributedString("text " + std::to_string(i), withFont("Helvetica", 14)));
        EXPECT_EQ(TextLayout::shared(NSAttributedString("kept", withFont("Helvetica", 14))), kept);
    }
    const auto again = TextLayout::shared(text);
    EXPECT_EQ(again->size(), here->size());
    EXPECT_NE(again, here);
}

// The sanitizers' allocator counts what the process holds. Absent from a build without them.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// Glyphs drawn large are filled from their outlines, so that drawing them keeps nothing of their size:
// a page's worth of different ideographs at 480 points, at two pixels a point (as images kept by the
// drawing library, most of a megabyte each), leaves the process holding little more than before,
// each of them drawn in its colour.
TEST(TextLayout, LargeGlyphsDrawnKeepNoImagesOfTheirSize) {
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizers' allocator";
    NSTextAttributes attributes = withFont("PingFangSC-Regular", 480);
    attributes.foregroundColor = UIColor::colorWithRed(1, 0, 0, 1);
    CGContext context(CGSizeMake(480, 560), false, 2);
    const auto ideograph = [](char32_t c) {
        return std::string{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
    };
    // The face loaded, and what the drawing library sets up once.
    context.drawTextLayout(TextLayout(NSAttributedString(ideograph(0x4E00), attributes)), CGPointZero);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    size_t drawnInRed = 0;
    for (char32_t c = 0x4E01; c <= 0x4E60; ++c) {
        context.clearRect(CGRectMake(0, 0, 480, 560));
        context.drawTextLayout(TextLayout(NSAttributedString(ideograph(c), attributes)), CGPointZero);
        const NSData pixels = context.bgraPixels();
        bool red = false;
        for (size_t y = 0; y < context.pixelHeight() && !red; y += 3)
            for (size_t x = 0; x < context.pixelWidth() && !red; x += 3)
                red = near(pixelAt(pixels, context.pixelWidth(), x, y), {255, 0, 0, 255}, 0);
        drawnInRed += red;
    }
    EXPECT_LT(__sanitizer_get_current_allocated_bytes() - before, 4u << 20);
    EXPECT_EQ(drawnInRed, 96u);
}

std::string utf8(char32_t c) {
    if (c < 0x10000) return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// A colour emoji font's glyphs are pictures: drawn in their own colours at every size, those whose
// other glyphs are filled from outlines too (over kLargestKeptGlyph pixels a em, from 25 points at
// two pixels a point), and as large as the text asks, the picture's size to its em the same at each.
TEST(TextLayout, GlyphsOfAColourFontAreDrawnAsPicturesAtEverySize) {
    std::optional<double> widthToEm;
    for (const CGFloat points : {12.0, 24.0, 25.0, 54.5, 100.0, 240.0}) {
        SCOPED_TRACE(points);
        const TextLayout layout(NSAttributedString(utf8(0x1F600), withFont("Helvetica", points)));
        ASSERT_EQ(layout.unknownGlyphsCount(), 0) << "a colour emoji font (scripts/bootstrap installs one)";
        const auto context = drawn(layout, CGSizeMake(points * 1.5, points * 1.5), 2);
        const auto ink = inkBounds(*context);
        ASSERT_TRUE(ink.has_value());
        const size_t width = ink->right - ink->left + 1;
        const size_t height = ink->bottom - ink->top + 1;
        EXPECT_GT(countPixels(*context, isEmojiYellow), width * height / 2) << "a yellow face";
        if (!widthToEm) widthToEm = width / (2 * points);
        EXPECT_NEAR(width / (2 * points), *widthToEm, 0.04);
    }
}

// A colour font's glyphs drawn large keep pictures of the font's own size only: two dozen different
// emoji at 480 points, at two pixels a point (whose pictures the drawing library would keep at that
// size, several megabytes each), leave the process holding little more than the font's pictures of
// them, each drawn in its colours beside letters filled in the text's.
TEST(TextLayout, LargeGlyphsOfAColourFontKeepPicturesOfTheFontsSizeOnly) {
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizers' allocator";
    NSTextAttributes attributes = withFont("Helvetica", 480);
    attributes.foregroundColor = UIColor::colorWithRed(1, 0, 0, 1);
    CGContext context(CGSizeMake(1000, 560), false, 2);
    // The faces loaded, and what the drawing library sets up once.
    context.drawTextLayout(TextLayout(NSAttributedString("E" + utf8(0x1F600), attributes)), CGPointZero);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    size_t drawnInColours = 0;
    for (char32_t c = 0x1F601; c <= 0x1F619; ++c) {
        if (c == 0x1F608) continue;   // a purple face
        context.clearRect(CGRectMake(0, 0, 1000, 560));
        context.drawTextLayout(TextLayout(NSAttributedString("E" + utf8(c), attributes)), CGPointZero);
        const NSData pixels = context.bgraPixels();
        size_t red = 0, yellow = 0;
        for (size_t y = 0; y < context.pixelHeight(); y += 2) {
            for (size_t x = 0; x < context.pixelWidth(); x += 2) {
                const Pixel p = pixelAt(pixels, context.pixelWidth(), x, y);
                red += near(p, {255, 0, 0, 255}, 0);
                yellow += isEmojiYellow(p);
            }
        }
        drawnInColours += red > 10'000 && yellow > 10'000;
    }
    EXPECT_LT(__sanitizer_get_current_allocated_bytes() - before, 4u << 20);
    EXPECT_EQ(drawnInColours, 24u);
}

TEST(StringDrawing, SizesAreTheLayoutsSizes) {
    const auto font = UIFont::fontWithName("PingFangSC-Light", 14);
    const CGSize single = sizeWithFont("OK", font);
    NSTextAttributes attributes;
    attributes.font = font;
    const CGSize exact = sizeWithAttributes("OK", attributes);
    EXPECT_EQ(single.width, std::ceil(exact.width));
    EXPECT_EQ(single.height, std::ceil(font->lineHeight()));
    EXPECT_NE(exact.width, std::ceil(exact.width));   // the attribute form does not round

    // Within (width, 20) a wrapping text keeps one line; with room for three it takes three.
    const CGSize oneLine = sizeWithFont(kSentence, font, CGSizeMake(100, 20), NSLineBreakMode::ByWordWrapping);
    EXPECT_EQ(oneLine.height, std::ceil(font->lineHeight()));
    const CGSize threeLines = sizeWithFont(kSentence, font, CGSizeMake(100, font->lineHeight() * 3), NSLineBreakMode::ByWordWrapping);
    EXPECT_EQ(threeLines.height, std::ceil(font->lineHeight() * 3));
    EXPECT_LE(threeLines.width, 100);
}

}  // namespace
