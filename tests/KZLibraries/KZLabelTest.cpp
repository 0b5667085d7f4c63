#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

class LabelDelegate : public KZLabelDelegate {
public:
    void underLineDidPressWithLinkInfo(KZLabel&, const Value& linkInfo) override {
        links.push_back(linkInfo);
        log.push_back("link " + linkInfo.description());
    }
    void labelDidPressWithoutLinkInfo(KZLabel&) override { log.push_back("without link"); }
    void labelDidDraw(KZLabel& label) override {
        ++draws;
        if (onDraw) onDraw(label);
    }

    std::vector<Value> links;
    std::vector<std::string> log;
    int draws = 0;
    std::function<void(KZLabel&)> onDraw;
};

// A view that notes every touch reaching it.
class TouchRecordingView : public UIView {
public:
    void touchesBegan(const UITouchSet&, UIEvent*) override { ++touches; }
    void touchesEnded(const UITouchSet&, UIEvent*) override { ++touches; }
    int touches = 0;
};

bool isRed(const Pixel& c) { return c.red > 150 && c.green < 110 && c.blue < 110; }
bool isGreen(const Pixel& c) { return c.green > 100 && c.red < 90 && c.blue < 90; }
bool isBlue(const Pixel& c) { return c.blue > 150 && c.red < 110 && c.green < 110; }
bool isDark(const Pixel& c) { return c.red < 110 && c.green < 110 && c.blue < 110; }

// A picture of the screen at scale 2, read in points.
class Picture {
public:
    explicit Picture(const std::string& path) : image_(UIImage::imageWithContentsOfFile(path)) {
        if (image_) pixels_ = image_->bgraPixels();
    }
    bool loaded() const { return image_ && !pixels_.empty(); }
    Pixel pixel(int px, int py) const {
        return pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(px), static_cast<size_t>(py));
    }
    // Pixels of a rectangle of points that pass the test.
    template <class Test>
    int count(CGRect rect, Test&& test) const {
        int n = 0;
        forEachPixel(rect, [&](int px, int py) { n += test(pixel(px, py)) ? 1 : 0; });
        return n;
    }
    // Pixel rows of the rectangle in which at least `share` of the pixels pass the test (a line drawn
    // across), top down, as pixel row numbers.
    template <class Test>
    std::vector<int> fullRows(CGRect rect, double share, Test&& test) const {
        std::vector<int> rows;
        const int x0 = static_cast<int>(std::ceil(CGRectGetMinX(rect) * 2));
        const int x1 = static_cast<int>(std::floor(CGRectGetMaxX(rect) * 2));
        for (int py = static_cast<int>(CGRectGetMinY(rect) * 2); py < static_cast<int>(CGRectGetMaxY(rect) * 2); ++py) {
            int n = 0;
            for (int px = x0; px < x1; ++px) n += test(pixel(px, py)) ? 1 : 0;
            if (x1 > x0 && n >= share * (x1 - x0)) rows.push_back(py);
        }
        return rows;
    }
    // The first and last pixel rows (in points) of the rectangle holding a pixel that passes the test.
    template <class Test>
    std::pair<double, double> inkRows(CGRect rect, Test&& test) const {
        double top = -1, bottom = -1;
        forEachPixel(rect, [&](int px, int py) {
            if (!test(pixel(px, py))) return;
            if (top < 0 || py / 2.0 < top) top = py / 2.0;
            bottom = std::max(bottom, py / 2.0);
        });
        return {top, bottom};
    }

private:
    // Every pixel that the rectangle touches.
    template <class Visit>
    void forEachPixel(CGRect rect, Visit&& visit) const {
        const int y1 = static_cast<int>(std::ceil(CGRectGetMaxY(rect) * 2));
        const int x1 = static_cast<int>(std::ceil(CGRectGetMaxX(rect) * 2));
        for (int py = static_cast<int>(CGRectGetMinY(rect) * 2); py < y1; ++py) {
            for (int px = static_cast<int>(CGRectGetMinX(rect) * 2); px < x1; ++px) {
                visit(px, py);
            }
        }
    }
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};

// Groups of consecutive row numbers.
int groupsOf(const std::vector<int>& rows) {
    int groups = 0;
    for (size_t i = 0; i < rows.size(); ++i) groups += (i == 0 || rows[i] != rows[i - 1] + 1) ? 1 : 0;
    return groups;
}

KZLabelUnderLineInfo link(NSRange range, Value info, std::shared_ptr<UIColor> color = UIColor::redColor(),
                          NSInteger style = 1) {
    KZLabelUnderLineInfo entry;
    entry.range = range;
    entry.color = std::move(color);
    entry.linkinfo = std::move(info);
    entry.style = style;
    return entry;
}

class KZLabelTest : public WhiteScreenTest<TouchRecordingView> {
protected:

    std::shared_ptr<KZLabel> showLabel(CGRect frame, const std::string& text) {
        auto label = make<KZLabel>(&KZLabel::initWithFrame, frame);
        label->setText(text);
        label->setDelegate(delegate);
        root->addSubview(label);
        driver.runUntilIdle();
        return label;
    }

    // A point of a character in screen coordinates: `along` its width, halfway down its box.
    static CGPoint pointOf(const std::shared_ptr<KZLabel>& label, NSInteger index, double along = 0.25) {
        const CGRect box = label->convertRectToView(label->rectForCharAtIndex(index), nullptr);
        return CGPointMake(box.origin.x + box.size.width * along, CGRectGetMidY(box));
    }
    static CGRect onScreen(const std::shared_ptr<KZLabel>& label, NSInteger index) {
        return label->convertRectToView(label->rectForCharAtIndex(index), nullptr);
    }
    static CGRect onScreen(const std::shared_ptr<KZLabel>& label, NSInteger from, NSInteger to) {
        CGRect box = onScreen(label, from);
        for (NSInteger i = from + 1; i <= to; ++i) box = CGRectUnion(box, onScreen(label, i));
        return box;
    }

    std::shared_ptr<LabelDelegate> delegate = std::make_shared<LabelDelegate>();
};

// Settings and the attributed text ----------------------------------------------------------------------

TEST_F(KZLabelTest, StartsWithTheKitsDefaults) {
    auto label = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    EXPECT_EQ(label->text(), "");
    ASSERT_TRUE(label->font());
    EXPECT_EQ(label->font()->fontName(), UIFont::systemFontOfSize(16)->fontName());
    EXPECT_EQ(label->font()->pointSize(), 16);
    EXPECT_TRUE(label->textColor()->isEqual(*UIColor::blackColor()));
    EXPECT_EQ(label->textAlignment(), 0);
    EXPECT_EQ(label->textVerticalAlignment(), 0);
    EXPECT_EQ(label->lineBreakMode(), 1);
    EXPECT_EQ(label->wordSpace(), 0);
    EXPECT_EQ(label->lineSpace(), 0);
    EXPECT_EQ(label->paragraphSpace(), 0);
    EXPECT_EQ(label->firstLineHeadIndent(), 0);
    EXPECT_EQ(label->selectedIndex(), 9223372036854775807L);
    EXPECT_EQ(label->contentInsets(), UIEdgeInsetsZero);
    EXPECT_TRUE(label->normalBackgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_FALSE(label->highlightBackgroundColor());
    EXPECT_FALSE(label->delegate());
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->rectForCharAtIndex(0), CGRectZero);   // nothing drawn yet

    label->setNormalBackgroundColor(UIColor::clearColor());
    EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::clearColor()));   // at once
}

TEST_F(KZLabelTest, TheAttributedTextLayersFontsKerningColoursAndLinksInOrder) {
    const auto base = UIFont::systemFontOfSize(14);
    const auto big = UIFont::boldSystemFontOfSize(20);
    const auto bigger = UIFont::boldSystemFontOfSize(24);
    const auto green = UIColor::greenColor();
    const auto red = UIColor::redColor();
    const auto blue = UIColor::blueColor();
    const auto grey = UIColor::grayColor();
    std::vector<KZLabelUnderLineInfo> links{
        link(NSMakeRange(10, 2), "a", red, 1),
        link(NSMakeRange(12, 2), Value(), red, 2),   // no linkinfo: never in the selected colour
        link(NSMakeRange(14, 2), "c", nullptr, 3),   // no colour: the text colour
        link(NSMakeRange(16, 2), "d", red, 7),       // an unknown style: no underline
    };
    links[0].selectedcolor = blue;
    links[1].selectedcolor = blue;
    KZLabelUnderLineInfo withoutRange = link(NSMakeRange(0, 0), "x", blue, 1);
    withoutRange.range.reset();
    links.push_back(withoutRange);

    // "0123456789abcdefghij": 20 characters.
    const NSAttributedString string = KZLabel::stringWithText(
        "0123456789abcdefghij", base, {{big, NSMakeRange(2, 4)}, {bigger, NSMakeRange(4, 4)}, {big, NSMakeRange(18, 50)}},
        grey, {{green, NSMakeRange(1, 3)}, {green, NSMakeRange(100, 2)}}, 0, 1, 2.5, 3, 4, 5, links, 11);

    EXPECT_EQ(string.attributesAtIndex(0).font, base);
    EXPECT_EQ(string.attributesAtIndex(2).font, big);
    EXPECT_EQ(string.attributesAtIndex(5).font, bigger);   // the later entry wins where they overlap
    EXPECT_EQ(string.attributesAtIndex(8).font, base);
    EXPECT_EQ(string.attributesAtIndex(19).font, big);     // a range past the end is cut there
    for (NSUInteger i : {0ul, 9ul, 19ul}) EXPECT_EQ(string.attributesAtIndex(i).kern, 2.5);

    EXPECT_EQ(string.attributesAtIndex(0).foregroundColor, grey);
    EXPECT_EQ(string.attributesAtIndex(3).foregroundColor, green);
    EXPECT_EQ(string.attributesAtIndex(4).foregroundColor, grey);

    // The touched link (index 11) takes its selected colour; the others keep their colour or the text
    // colour.
    EXPECT_EQ(string.attributesAtIndex(10).foregroundColor, blue);
    EXPECT_EQ(string.attributesAtIndex(10).underlineColor, blue);
    EXPECT_EQ(string.attributesAtIndex(10).underlineStyle, NSUnderlineStyle::Single);
    EXPECT_EQ(string.attributesAtIndex(12).foregroundColor, red);
    EXPECT_EQ(string.attributesAtIndex(12).underlineStyle, NSUnderlineStyle::Thick);
    EXPECT_EQ(string.attributesAtIndex(14).foregroundColor, grey);
    EXPECT_EQ(string.attributesAtIndex(14).underlineColor, grey);
    EXPECT_EQ(string.attributesAtIndex(14).underlineStyle, NSUnderlineStyle::Double);
    EXPECT_EQ(string.attributesAtIndex(16).underlineStyle, NSUnderlineStyle::None);
    EXPECT_EQ(string.attributesAtIndex(16).foregroundColor, red);
    EXPECT_FALSE(string.attributesAtIndex(0).underlineStyle);   // the entry without a range is skipped

    const auto style = string.attributesAtIndex(0).paragraphStyle;
    ASSERT_TRUE(style);
    EXPECT_EQ(style->lineSpacing, 3);
    EXPECT_EQ(style->paragraphSpacing, 4);
    EXPECT_EQ(style->firstLineHeadIndent, 5);

    // The selection reaches a link from its end index too: 12 is the end of the first link's range.
    const NSAttributedString atEnd = KZLabel::stringWithText("0123456789abcdefghij", base, {}, grey, {}, 0, 1, 0, 0, 0,
                                                             0, links, 12);
    EXPECT_EQ(atEnd.attributesAtIndex(10).foregroundColor, blue);
    EXPECT_EQ(atEnd.attributesAtIndex(12).foregroundColor, red);   // 12 is in its range too, but it has no linkinfo
    const NSAttributedString past = KZLabel::stringWithText("0123456789abcdefghij", base, {}, grey, {}, 0, 1, 0, 0, 0,
                                                            0, links, 13);
    EXPECT_EQ(past.attributesAtIndex(10).foregroundColor, red);
}

// Alignment and line-break mode as the paragraph style takes them: only mode 1 is kept; every other
// mode is chosen by the alignment value.
struct ParagraphCase {
    NSInteger alignment;
    NSInteger lineBreakMode;
    NSTextAlignment expectedAlignment;
    NSLineBreakMode expectedMode;
};
class KZLabelParagraphTest : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(KZLabelParagraphTest, AlignmentAndLineBreakMode) {
    const auto& c = GetParam();
    const auto string = KZLabel::stringWithText("text", UIFont::systemFontOfSize(12), {}, UIColor::blackColor(), {},
                                                c.alignment, c.lineBreakMode, 0, 0, 0, 0, {}, KZLabel::kNoSelectedIndex);
    const auto style = string.attributesAtIndex(0).paragraphStyle;
    ASSERT_TRUE(style);
    EXPECT_EQ(style->alignment, c.expectedAlignment);
    EXPECT_EQ(style->lineBreakMode, c.expectedMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KZLabelParagraphTest,
    ::testing::Values(ParagraphCase{0, 1, NSTextAlignment::Left, NSLineBreakMode::ByCharWrapping},
                      ParagraphCase{2, 1, NSTextAlignment::Right, NSLineBreakMode::ByCharWrapping},
                      ParagraphCase{0, 4, NSTextAlignment::Left, NSLineBreakMode::ByWordWrapping},
                      ParagraphCase{1, 5, NSTextAlignment::Center, NSLineBreakMode::ByWordWrapping},
                      ParagraphCase{2, 0, NSTextAlignment::Right, NSLineBreakMode::ByClipping},
                      ParagraphCase{3, 0, NSTextAlignment::Left, NSLineBreakMode::ByTruncatingHead},
                      ParagraphCase{4, 2, NSTextAlignment::Left, NSLineBreakMode::ByTruncatingTail},
                      ParagraphCase{5, 0, NSTextAlignment::Left, NSLineBreakMode::ByTruncatingMiddle},
                      ParagraphCase{6, 3, NSTextAlignment::Left, NSLineBreakMode::ByWordWrapping}));

// Measuring --------------------------------------------------------------------------------------------

TEST_F(KZLabelTest, TheSuggestedSizeHoldsEveryDrawnLineAndNoMore) {
    const std::string text = "Free delivery on orders over 99 yuan\nReturns within seven days of receipt";
    auto label = showLabel(CGRectMake(10, 10, 140, 10), text);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setLineSpace(4);
    label->setParagraphSpace(6);
    label->setContentInsets(UIEdgeInsetsMake(5, 10, 7, 10));
    label->setOtherFontInRanges({{UIFont::boldSystemFontOfSize(22), NSMakeRange(29, 2)}});

    const CGSize fit = label->sizeThatFits(CGSizeMake(140, 1000));
    const CGSize text120 = KZLabel::textSizeWithText(text, UIFont::systemFontOfSize(15),
                                                     {{UIFont::boldSystemFontOfSize(22), NSMakeRange(29, 2)}}, 0, 1, 0,
                                                     4, 6, 0, 120);
    EXPECT_EQ(fit.width, 120);   // the width less the side insets
    EXPECT_EQ(fit.height, text120.height + 12);
    EXPECT_LE(text120.width, 120);
    EXPECT_EQ(text120.height, std::ceil(text120.height));
    // Wider, it takes fewer lines.
    EXPECT_LT(KZLabel::textSizeWithText(text, UIFont::systemFontOfSize(15), {}, 0, 1, 0, 4, 6, 0, 400).height,
              text120.height);

    // At that height every character is drawn, the last one inside the text area.
    const NSInteger last = static_cast<NSInteger>(text.size()) - 1;
    label->setFrame(CGRectMake(10, 10, 140, fit.height));
    driver.runUntilIdle();
    ASSERT_NE(label->rectForCharAtIndex(last), CGRectZero);
    EXPECT_LE(CGRectGetMaxY(label->rectForCharAtIndex(last)), fit.height - 7 + 0.5);
    EXPECT_GT(CGRectGetMaxY(label->rectForCharAtIndex(last)), fit.height - 7 - 4);
    const CGFloat firstLineTop = label->rectForCharAtIndex(0).origin.y;

    // Two points lower it is short of the text, and the last line goes.
    label->setFrame(CGRectMake(10, 10, 140, fit.height - 2));
    driver.runUntilIdle();
    EXPECT_EQ(label->rectForCharAtIndex(last), CGRectZero);
    EXPECT_EQ(label->rectForCharAtIndex(0).origin.y, firstLineTop);
}

TEST_F(KZLabelTest, AnEmptyTextMeasuresItsInsetsAndOnePoint) {
    auto label = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(0, 0, 200, 50));
    label->setContentInsets(UIEdgeInsetsMake(3, 4, 5, 6));
    const CGSize fit = label->sizeThatFits(CGSizeMake(200, 50));
    EXPECT_EQ(fit.width, 190);
    EXPECT_EQ(fit.height, 9);
    EXPECT_EQ(KZLabel::textSizeWithText("", UIFont::systemFontOfSize(16), {}, 0, 1, 0, 0, 0, 0, 100), CGSizeMake(0, 1));
}

// Drawing ---------------------------------------------------------------------------------------------

TEST_F(KZLabelTest, DrawsOnceForEachRoundOfChangesAndTellsTheDelegateEveryTime) {
    auto label = showLabel(CGRectMake(10, 10, 200, 40), "Hello");
    EXPECT_EQ(delegate->draws, 1);   // in the update pass, with no picture taken

    label->setFont(UIFont::systemFontOfSize(18));
    label->setTextColor(UIColor::redColor());
    label->setWordSpace(1);
    EXPECT_EQ(delegate->draws, 1);   // nothing is drawn before the next pass
    driver.runUntilIdle();
    EXPECT_EQ(delegate->draws, 2);

    // Pictures show the drawing; taking them draws nothing anew.
    ASSERT_FALSE(driver.savePNG("kz-label-draw-count").empty());
    const Picture first(driver.savePNG("kz-label-draw-count"));
    ASSERT_TRUE(first.loaded());
    EXPECT_GT(first.count(CGRectMake(10, 10, 60, 40), isRed), 20);
    EXPECT_EQ(delegate->draws, 2);

    label->setFrame(CGRectMake(20, 30, 200, 40));   // moved, same size
    driver.runUntilIdle();
    EXPECT_EQ(delegate->draws, 2);
    label->setFrame(CGRectMake(20, 30, 150, 40));
    driver.runUntilIdle();
    EXPECT_EQ(delegate->draws, 3);

    label->setSelectedIndex(2);
    label->setContentInsets(UIEdgeInsetsMake(1, 1, 1, 1));
    label->setUnderLineInfoInRanges({link(NSMakeRange(0, 2), "x")});
    driver.runUntilIdle();
    EXPECT_EQ(delegate->draws, 4);

    label->setHighlightBackgroundColor(UIColor::grayColor());   // not drawn
    driver.runUntilIdle();
    EXPECT_EQ(delegate->draws, 4);
}

TEST_F(KZLabelTest, ViewsPlacedAfterTheTextStayUntilTheTextChanges) {
    // As a cell does: a flag after the last character, each time the label draws.
    delegate->onDraw = [](KZLabel& label) {
        const NSInteger last = static_cast<NSInteger>(label.text().size()) - 1;
        const CGRect box = label.rectForCharAtIndex(last);
        auto flag = make<UIView>(&UIView::initWithFrame,
                                 CGRectMake(CGRectGetMaxX(box) + 2, box.origin.y, 12, box.size.height));
        flag->setBackgroundColor(UIColor::blueColor());
        label.addSubview(flag);
    };
    auto label = showLabel(CGRectMake(10, 100, 250, 30), "Imported");
    ASSERT_EQ(label->subviews().size(), 1u);
    const auto flag = label->subviews()[0];
    EXPECT_GT(flag->frame().origin.x, 40);

    label->setText("Imported");   // the same text: nothing happens
    driver.runUntilIdle();
    EXPECT_EQ(label->subviews(), std::vector<std::shared_ptr<UIView>>{flag});
    EXPECT_EQ(delegate->draws, 1);

    const Picture picture(driver.savePNG("kz-label-flag"));
    ASSERT_TRUE(picture.loaded());
    const CGRect flagOnScreen = flag->convertRectToView(flag->bounds(), nullptr);
    EXPECT_GT(picture.count(CGRectInset(flagOnScreen, 1, 1), isBlue), 0);

    label->setText("Imported goods");
    EXPECT_TRUE(label->subviews().empty());   // removed with the old text
    driver.runUntilIdle();
    ASSERT_EQ(label->subviews().size(), 1u);
    EXPECT_GT(label->subviews()[0]->frame().origin.x, flag->frame().origin.x);
}

TEST_F(KZLabelTest, ALabelOutsideAWindowDrawsWhenItIsRendered) {
    auto label = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(0, 0, 120, 30));
    label->setText("Alone");
    label->setDelegate(delegate);
    loop.runUntilIdle();
    EXPECT_EQ(delegate->draws, 0);
    EXPECT_EQ(label->rectForCharAtIndex(0), CGRectZero);
    ASSERT_TRUE(label->renderedImage());
    EXPECT_EQ(delegate->draws, 1);
    EXPECT_NE(label->rectForCharAtIndex(0), CGRectZero);
}

TEST_F(KZLabelTest, TwoFontsAColourAndALinkLieWhereTheCharacterBoxesSay) {
    // "Price 99 terms": "Price" in green, "99" in a bold font twice the size, "terms" a red link.
    auto label = showLabel(CGRectMake(10, 100, 300, 60), "Price 99 terms");
    label->setFont(UIFont::systemFontOfSize(14));
    label->setOtherFontInRanges({{UIFont::boldSystemFontOfSize(28), NSMakeRange(6, 2)}});
    label->setOtherTextColorInRanges({{UIColor::colorWithRed(0, 0.6, 0, 1), NSMakeRange(0, 5)}});
    label->setUnderLineInfoInRanges({link(NSMakeRange(9, 5), "terms")});
    const std::string path = driver.savePNG("kz-label-fonts-and-link");
    const Picture picture(path);
    ASSERT_TRUE(picture.loaded()) << path;

    const CGRect price = onScreen(label, 0, 4);
    const CGRect nines = onScreen(label, 6, 7);
    const CGRect terms = onScreen(label, 9, 13);
    ASSERT_GT(price.size.width, 0);
    ASSERT_GT(nines.size.width, 0);
    ASSERT_GT(terms.size.width, 0);
    // The boxes follow the text left to right on one baseline, the big font's box the taller.
    EXPECT_LT(CGRectGetMaxX(price), nines.origin.x);
    EXPECT_LT(CGRectGetMaxX(nines), terms.origin.x);
    EXPECT_GT(nines.size.height, price.size.height * 1.6);

    // Each part is drawn in its colour inside its box, and nowhere else.
    EXPECT_GT(picture.count(price, isGreen), 30);
    EXPECT_EQ(picture.count(price, isRed), 0);
    EXPECT_GT(picture.count(nines, isDark), 60);
    EXPECT_EQ(picture.count(nines, isGreen), 0);
    EXPECT_GT(picture.count(terms, isRed), 30);
    const CGRect labelOnScreen = label->convertRectToView(label->bounds(), nullptr);
    EXPECT_EQ(picture.count(labelOnScreen, isRed), picture.count(terms, isRed));
    EXPECT_EQ(picture.count(labelOnScreen, isGreen), picture.count(price, isGreen));

    // The big font's ink is about twice as tall as the small one's.
    const auto priceInk = picture.inkRows(price, isGreen);
    const auto ninesInk = picture.inkRows(nines, isDark);
    EXPECT_GT(ninesInk.second - ninesInk.first, 1.6 * (priceInk.second - priceInk.first));

    // Only the link is underlined: a red line across it, below the baseline (the bottom of its ink
    // without descenders).
    const auto underline = picture.fullRows(terms, 0.9, isRed);
    ASSERT_FALSE(underline.empty());
    EXPECT_EQ(groupsOf(underline), 1);
    EXPECT_TRUE(picture.fullRows(price, 0.9, isGreen).empty());
    EXPECT_GT(underline.front() / 2.0, terms.origin.y + terms.size.height / 2);
}

// Underline styles: none, single, thick (twice the single one) and double (two lines).
TEST_F(KZLabelTest, EachUnderlineStyleDrawsItsLines) {
    std::vector<std::shared_ptr<KZLabel>> labels;
    for (NSInteger style = 0; style <= 3; ++style) {
        auto label = showLabel(CGRectMake(10, 40 + 50 * style, 200, 40), "underlined");
        label->setFont(UIFont::systemFontOfSize(24));
        label->setUnderLineInfoInRanges({link(NSMakeRange(0, 10), Value(), UIColor::redColor(), style)});
        labels.push_back(label);
    }
    const Picture picture(driver.savePNG("kz-label-underline-styles"));
    ASSERT_TRUE(picture.loaded());
    std::vector<std::vector<int>> rows;
    for (const auto& label : labels) rows.push_back(picture.fullRows(onScreen(label, 0, 9), 0.9, isRed));
    EXPECT_TRUE(rows[0].empty());
    ASSERT_FALSE(rows[1].empty());
    EXPECT_EQ(groupsOf(rows[1]), 1);
    EXPECT_EQ(groupsOf(rows[2]), 1);
    EXPECT_GE(rows[2].size(), rows[1].size() + 1);
    EXPECT_EQ(groupsOf(rows[3]), 2);
}

// Character boxes --------------------------------------------------------------------------------------

TEST_F(KZLabelTest, CharacterBoxesFollowTheLinesAndTheInsets) {
    auto label = showLabel(CGRectMake(0, 0, 200, 80), "ab\ncd");
    label->setContentInsets(UIEdgeInsetsMake(6, 12, 0, 0));
    driver.runUntilIdle();
    const CGRect a = label->rectForCharAtIndex(0);
    const CGRect b = label->rectForCharAtIndex(1);
    const CGRect c = label->rectForCharAtIndex(3);
    EXPECT_NEAR(a.origin.x, 12, 0.01);
    EXPECT_NEAR(a.origin.y, 6, 1);
    EXPECT_NEAR(b.origin.x, CGRectGetMaxX(a), 0.01);
    EXPECT_EQ(a.size.height, std::round(a.size.height));
    EXPECT_NEAR(c.origin.x, 12, 0.01);
    EXPECT_GE(c.origin.y, CGRectGetMaxY(a) - 1);

    // The line break has no width: its box stands at the start of the next line.
    const CGRect lineBreak = label->rectForCharAtIndex(2);
    EXPECT_NEAR(lineBreak.origin.x, 12, 0.01);
    EXPECT_EQ(lineBreak.origin.y, c.origin.y);
    EXPECT_EQ(lineBreak.size.width, 0);

    EXPECT_EQ(label->rectForCharAtIndex(-1), CGRectZero);
    EXPECT_EQ(label->rectForCharAtIndex(5), CGRectZero);
}

// "购物😀券 terms": 购 0, 物 1, the emoji 2 and 3 (a surrogate pair), 券 4, the blank 5, "terms" 6 to 10.
TEST_F(KZLabelTest, ChineseTextAndASurrogatePairCountInUTF16Units) {
    const std::string text = "购物\U0001F600券 terms";
    auto label = showLabel(CGRectMake(10, 100, 300, 60), text);
    label->setFont(UIFont::systemFontOfSize(20));
    label->setOtherTextColorInRanges({{UIColor::colorWithRed(0, 0.6, 0, 1), NSMakeRange(4, 1)}});
    label->setUnderLineInfoInRanges({link(NSMakeRange(6, 5), "terms")});
    const Picture picture(driver.savePNG("kz-label-chinese-and-emoji"));
    ASSERT_TRUE(picture.loaded());

    // Each Chinese character is about a full em wide; both halves of the pair give its one box.
    for (NSInteger i : {0, 1, 4}) {
        SCOPED_TRACE(i);
        EXPECT_GT(label->rectForCharAtIndex(i).size.width, 20 * 0.9);
        EXPECT_LT(label->rectForCharAtIndex(i).size.width, 20 * 1.1);
    }
    EXPECT_GT(label->rectForCharAtIndex(2).size.width, 0);
    EXPECT_EQ(label->rectForCharAtIndex(3), label->rectForCharAtIndex(2));
    EXPECT_GE(label->rectForCharAtIndex(2).origin.x, CGRectGetMaxX(label->rectForCharAtIndex(1)) - 0.01);
    EXPECT_GE(label->rectForCharAtIndex(4).origin.x, CGRectGetMaxX(label->rectForCharAtIndex(2)) - 0.01);
    EXPECT_NE(label->rectForCharAtIndex(10), CGRectZero);
    EXPECT_EQ(label->rectForCharAtIndex(11), CGRectZero);

    // The colour and the link sit on the characters their ranges name.
    const CGRect coupon = onScreen(label, 4);
    const CGRect terms = onScreen(label, 6, 10);
    EXPECT_GT(picture.count(coupon, isGreen), 20);
    EXPECT_EQ(picture.count(label->convertRectToView(label->bounds(), nullptr), isGreen), picture.count(coupon, isGreen));
    EXPECT_GT(picture.count(terms, isRed), 30);
    // Not on the characters before "terms"; the emoji among them is drawn in its own colours.
    EXPECT_EQ(picture.count(onScreen(label, 0, 1), isRed) + picture.count(onScreen(label, 4), isRed), 0);

    ASSERT_TRUE(driver.tapAt(pointOf(label, 7, 0.5)));
    ASSERT_TRUE(driver.tapAt(pointOf(label, 4, 0.5)));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"link terms", "without link"}));

    // Wrapped by characters, two to a line.
    const CGSize narrow = KZLabel::textSizeWithText("购物\U0001F600券", UIFont::systemFontOfSize(20), {}, 0, 1, 0, 0, 0, 0, 45);
    const CGSize wide = KZLabel::textSizeWithText("购物\U0001F600券", UIFont::systemFontOfSize(20), {}, 0, 1, 0, 0, 0, 0, 400);
    EXPECT_LE(narrow.width, 45);
    EXPECT_GE(narrow.height, 2 * wide.height - 2);
}

// A delegate walking every character's box, and touches, read the last drawing: no layout is made
// again until something changes, and then the boxes are those of the change.
TEST_F(KZLabelTest, TheLastDrawingIsReusedUntilSomethingChanges) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "Goods " + std::to_string(10 + i) + " ";
    auto label = showLabel(CGRectMake(10, 10, 300, 400), text);
    label->setTextVerticalAlignment(1);
    label->setUnderLineInfoInRanges({link(NSMakeRange(6, 2), "goods-10")});
    driver.runUntilIdle();

    const uint64_t made = TextLayout::layoutsMade();
    std::vector<CGRect> boxes;
    for (NSInteger i = 0; i < static_cast<NSInteger>(text.size()); ++i) boxes.push_back(label->rectForCharAtIndex(i));
    ASSERT_TRUE(driver.tapAt(pointOf(label, 1)));
    driver.runUntilIdle();
    EXPECT_EQ(TextLayout::layoutsMade(), made);
    EXPECT_EQ(delegate->log, std::vector<std::string>{"without link"});
    EXPECT_GT(boxes.front().origin.y, 10) << "centred, the boxes moved down with the lines";
    EXPECT_NE(boxes.back(), CGRectZero);

    // A new text: its own boxes, centred anew, and the link is still taken where it is drawn.
    label->setText("Goods 10");
    driver.runUntilIdle();
    EXPECT_GT(TextLayout::layoutsMade(), made);
    EXPECT_GT(label->rectForCharAtIndex(0).origin.y, boxes.front().origin.y);
    EXPECT_EQ(label->rectForCharAtIndex(8), CGRectZero);
    ASSERT_TRUE(driver.tapAt(pointOf(label, 7)));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"without link", "link goods-10"}));

    // New insets move them too.
    const CGRect before = label->rectForCharAtIndex(0);
    label->setContentInsets(UIEdgeInsetsMake(0, 40, 0, 0));
    driver.runUntilIdle();
    EXPECT_NEAR(label->rectForCharAtIndex(0).origin.x, before.origin.x + 40, 0.01);
}

TEST_F(KZLabelTest, AnAreaWithoutRoomDrawsNoLine) {
    // The insets take the whole height: no line fits, so nothing is drawn or can be touched.
    auto label = showLabel(CGRectMake(10, 100, 200, 20), "Hidden terms");
    label->setContentInsets(UIEdgeInsetsMake(10, 0, 10, 0));
    label->setUnderLineInfoInRanges({link(NSMakeRange(0, 6), "hidden")});
    const Picture picture(driver.savePNG("kz-label-no-room"));
    ASSERT_TRUE(picture.loaded());
    EXPECT_EQ(label->rectForCharAtIndex(0), CGRectZero);
    EXPECT_EQ(picture.count(CGRectMake(0, 80, 320, 60), isDark), 0);
    EXPECT_EQ(picture.count(CGRectMake(0, 80, 320, 60), isRed), 0);
    ASSERT_TRUE(driver.tapAt(CGPointMake(30, 110)));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"without link"});
}

// Touches ---------------------------------------------------------------------------------------------

// "Read the terms now": the link covers "terms" (9 to 13, and its end index 14).
class KZLabelTapTest : public KZLabelTest {
protected:
    std::shared_ptr<KZLabel> showLinkLabel(CGRect frame = CGRectMake(10, 100, 280, 40)) {
        auto label = showLabel(frame, "Read the terms now");
        label->setUnderLineInfoInRanges({link(NSMakeRange(9, 5), "terms-page")});
        driver.runUntilIdle();
        return label;
    }
};

struct TapCase {
    const char* name;
    NSInteger index;   // the character tapped
    double along;      // how far across it
    bool hitsLink;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }
class KZLabelTapPlaceTest : public KZLabelTapTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(KZLabelTapPlaceTest, ATapReportsTheLinkUnderItOrNone) {
    auto label = showLinkLabel();
    ASSERT_TRUE(driver.tapAt(pointOf(label, GetParam().index, GetParam().along)));
    const std::vector<std::string> expected{GetParam().hitsLink ? "link terms-page" : "without link"};
    EXPECT_EQ(delegate->log, expected);
    EXPECT_EQ(label->selectedIndex(), KZLabel::kNoSelectedIndex);
    EXPECT_EQ(root->touches, 0);   // the label keeps its touches
}

INSTANTIATE_TEST_SUITE_P(
    Places, KZLabelTapPlaceTest,
    ::testing::Values(TapCase{"FirstCharacterOfTheLink", 9, 0.25, true}, TapCase{"InsideTheLink", 11, 0.5, true},
                      // The right half of the last character gives the index after the range: still the link.
                      TapCase{"RightHalfOfTheLastCharacter", 13, 0.8, true},
                      TapCase{"LeftHalfOfTheBlankBefore", 8, 0.2, false}, TapCase{"PlainText", 1, 0.5, false},
                      TapCase{"PastTheLink", 16, 0.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A tour's `tap "text"` and a test's findText meet the text the label draws, and follow it when it changes.
TEST_F(KZLabelTapTest, TheDriverFindsTheLabelByTheTextItDrawsAndTapsIt) {
    auto label = showLinkLabel();
    EXPECT_EQ(driver.findText("Read the terms now"), label);
    ASSERT_TRUE(driver.tapText("Read the terms now"));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"without link"});

    label->setText("Read the rules");
    driver.runUntilIdle();
    EXPECT_EQ(driver.findText("Read the terms now"), nullptr);
    EXPECT_EQ(driver.findText("Read the rules"), label);
}

TEST_F(KZLabelTapTest, TapsOffTheLinesOrOnALinkWithoutInfoReportNoLink) {
    auto label = showLinkLabel(CGRectMake(10, 100, 280, 60));
    const CGRect terms = onScreen(label, 9, 13);
    // Below the last line (within the label).
    ASSERT_TRUE(driver.tapAt(CGPointMake(CGRectGetMidX(terms), CGRectGetMaxY(terms) + 10)));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"without link"});

    // A link without linkinfo is underlined but not tappable.
    delegate->log.clear();
    auto plain = link(NSMakeRange(9, 5), Value());
    label->setUnderLineInfoInRanges({plain});
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tapAt(pointOf(label, 10)));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"without link"});

    // Left of a centred line's origin.
    delegate->log.clear();
    label->setUnderLineInfoInRanges({link(NSMakeRange(0, 4), "read")});
    label->setTextAlignment(1);
    driver.runUntilIdle();
    const CGRect read = onScreen(label, 0);
    ASSERT_GT(read.origin.x, 40);
    ASSERT_TRUE(driver.tapAt(CGPointMake(read.origin.x - 20, CGRectGetMidY(read))));
    ASSERT_TRUE(driver.tapAt(pointOf(label, 0)));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"without link", "link read"}));
}

TEST_F(KZLabelTapTest, TheTouchedLinkTakesItsSelectedColourUntilTheFingerLifts) {
    auto label = showLinkLabel();
    auto entry = link(NSMakeRange(9, 5), "terms-page");
    entry.selectedcolor = UIColor::blueColor();
    label->setUnderLineInfoInRanges({entry});
    label->setHighlightBackgroundColor(UIColor::yellowColor());
    driver.runUntilIdle();
    const CGRect terms = onScreen(label, 9, 13);

    auto finger = driver.press(pointOf(label, 10));
    ASSERT_TRUE(finger->isDown());
    EXPECT_EQ(label->selectedIndex(), 10);
    EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::whiteColor()));   // a link, not a highlight
    const Picture pressed(driver.savePNG("kz-label-link-pressed"));
    ASSERT_TRUE(pressed.loaded());
    EXPECT_GT(pressed.count(terms, isBlue), 30);
    EXPECT_EQ(pressed.count(terms, isRed), 0);
    EXPECT_TRUE(delegate->log.empty());

    ASSERT_TRUE(finger->lift());
    driver.runUntilIdle();
    EXPECT_EQ(delegate->log, std::vector<std::string>{"link terms-page"});
    EXPECT_EQ(label->selectedIndex(), KZLabel::kNoSelectedIndex);
    const Picture released(driver.savePNG("kz-label-link-released"));
    ASSERT_TRUE(released.loaded());
    EXPECT_EQ(released.count(terms, isBlue), 0);
    EXPECT_GT(released.count(terms, isRed), 30);
}

TEST_F(KZLabelTapTest, ATouchOffTheLinksHighlightsTheBackgroundAndACancelTellsNoOne) {
    auto label = showLinkLabel();
    label->setHighlightBackgroundColor(UIColor::yellowColor());

    auto finger = driver.press(pointOf(label, 1));
    EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::yellowColor()));
    EXPECT_EQ(label->selectedIndex(), KZLabel::kNoSelectedIndex);
    ASSERT_TRUE(finger->lift());
    EXPECT_EQ(label->backgroundColor(), label->normalBackgroundColor());
    EXPECT_EQ(delegate->log, std::vector<std::string>{"without link"});

    delegate->log.clear();
    finger = driver.press(pointOf(label, 10));
    EXPECT_EQ(label->selectedIndex(), 10);
    ASSERT_TRUE(finger->cancel());
    EXPECT_EQ(label->selectedIndex(), KZLabel::kNoSelectedIndex);
    EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::whiteColor()));

    finger = driver.press(pointOf(label, 1));
    ASSERT_TRUE(finger->cancel());
    EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_EQ(root->touches, 0);
}

TEST_F(KZLabelTapTest, TapsMeetTheLinesWhereTheyAreDrawnWhenCentredVertically) {
    auto label = showLinkLabel(CGRectMake(10, 100, 280, 120));
    label->setTextVerticalAlignment(1);
    label->setTextColor(UIColor::blackColor());
    const Picture picture(driver.savePNG("kz-label-centred"));
    ASSERT_TRUE(picture.loaded());
    // Where the words are drawn: about the middle of the label.
    const auto ink = picture.inkRows(CGRectMake(10, 100, 280, 120), isDark);
    ASSERT_GT(ink.first, 140);
    ASSERT_LT(ink.second, 180);
    const CGRect terms = onScreen(label, 9, 13);
    EXPECT_GT(terms.origin.y, 130);   // the boxes moved with the lines

    const double x = terms.origin.x + terms.size.width * 0.3;
    ASSERT_TRUE(driver.tapAt(CGPointMake(x, 100 + 8)));   // where a top-aligned line would lie
    ASSERT_TRUE(driver.tapAt(CGPointMake(x, (ink.first + ink.second) / 2)));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"without link", "link terms-page"}));
}

// Insets move the text; touches follow it there.
struct InsetCase {
    const char* name;
    UIEdgeInsets insets;
    int verticalAlignment;
};
void PrintTo(const InsetCase& c, std::ostream* os) { *os << c.name; }
class KZLabelInsetTapTest : public KZLabelTapTest, public ::testing::WithParamInterface<InsetCase> {};

TEST_P(KZLabelInsetTapTest, ALinkIsTakenWhereItIsDrawn) {
    auto label = showLinkLabel(CGRectMake(10, 100, 280, 90));
    label->setContentInsets(GetParam().insets);
    label->setTextVerticalAlignment(GetParam().verticalAlignment);
    const Picture picture(driver.savePNG(std::string("kz-label-insets-") + GetParam().name));
    ASSERT_TRUE(picture.loaded());
    const CGRect terms = onScreen(label, 9, 13);
    EXPECT_GT(picture.count(terms, isRed), 30);   // the box holds the drawn link
    ASSERT_TRUE(driver.tapAt(pointOf(label, 10)));
    ASSERT_TRUE(driver.tapAt(pointOf(label, 2)));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"link terms-page", "without link"}));
}

INSTANTIATE_TEST_SUITE_P(Insets, KZLabelInsetTapTest,
                         ::testing::Values(InsetCase{"Left", UIEdgeInsetsMake(0, 60, 0, 0), 0},
                                           InsetCase{"TopAndBottom", UIEdgeInsetsMake(20, 0, 30, 0), 0},
                                           InsetCase{"Bottom", UIEdgeInsetsMake(0, 0, 25, 0), 2},
                                           InsetCase{"AllCentred", UIEdgeInsetsMake(10, 30, 20, 5), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KZLabelTapTest, AFreedDelegateIsNotTold) {
    auto label = showLinkLabel();
    delegate.reset();
    EXPECT_TRUE(driver.tapAt(pointOf(label, 10)));
    EXPECT_EQ(label->selectedIndex(), KZLabel::kNoSelectedIndex);
}

}  // namespace
