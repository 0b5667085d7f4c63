#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/webpage/WebPagePainter.h"
#include "tests/support/ui/PixelReading.h"

namespace {

using List = WebDrawingList;

// Six bands 20 points high down a 100-point-wide page, each drawn by one operation: a word, a
// rounded background, a border round a box, a list marker, another word, a plain background.
std::shared_ptr<const List> sixBands() {
    auto list = std::make_shared<List>();
    list->fonts = {{"Helvetica-Regular", 16, List::Underline, 15, 4}};
    list->texts = "WWWW";
    list->backgrounds = {{{6, 6, 6, 6, 6, 6, 6, 6}, List::kNoPicture, {0, 20, 100, 20}, {}, List::Repeat::Both, false},
                         {{}, List::kNoPicture, {0, 100, 100, 20}, {}, List::Repeat::Both, false}};
    List::Borders borders;
    for (auto& side : borders.sides) side = {4, List::BorderStyle::Solid, {0, 0, 255, 255}};
    list->borders = {borders};
    list->operations = {
        {List::Kind::Text, 0, 0, {0, 0, 100, 20}, {0, 0, 0, 255}, 0, 4},
        {List::Kind::Background, 0, 0, {0, 20, 100, 20}, {255, 0, 0, 255}, 0, 0},
        {List::Kind::Borders, 0, 0, {0, 40, 100, 20}, {}, 0, 0},
        {List::Kind::ListMarker, static_cast<uint8_t>(List::Marker::Square), List::kNoPicture, {40, 60, 20, 20}, {0, 170, 68, 255}, 0, 0},
        {List::Kind::Text, 0, 0, {0, 80, 100, 20}, {0, 0, 0, 255}, 0, 4},
        {List::Kind::Background, 0, 1, {0, 100, 100, 20}, {255, 0, 0, 255}, 0, 0},
    };
    return list;
}

bool inked(const CGContext& context, CGRect band) {
    for (double y = band.origin.y; y < CGRectGetMaxY(band); y += 1)
        for (double x = band.origin.x; x < CGRectGetMaxX(band); x += 1)
            if (pixelAt(context, static_cast<size_t>(x), static_cast<size_t>(y)).alpha > 0) return true;
    return false;
}

// The painting's clock moves a second each time it is read; it is read once at the start and at each
// operation that shows, so the operation of band n is painted at second n + 1.
TEST(WebPagePainterTest, EachOperationIsACheckpointOfThePaintingsTime) {
    struct Row {
        double decorations;
        double everything;
        // Whether each band is painted, and whether a decoration was left out of it.
        std::vector<bool> painted;
        size_t decorationsLeftOut;
        size_t operationsLeftOut;
    };
    const Row rows[] = {
        {100, 100, {true, true, true, true, true, true}, 0, 0},
        // Past the decorations' time, a word is drawn without its underline, a background square, and
        // borders and markers not at all; past everything's, nothing more.
        {2.5, 100, {true, true, false, false, true, true}, 3, 0},
        {0, 100, {true, true, false, false, true, true}, 5, 0},
        {100, 4.5, {true, true, true, true, false, false}, 0, 2},
        {2.5, 4.5, {true, true, false, false, false, false}, 2, 2},
        {0, 0, {false, false, false, false, false, false}, 0, 6},
    };
    const auto list = sixBands();
    WebPagePainter painter(list, [](const std::string&) { return nullptr; });
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "decorations " << row.decorations << ", everything " << row.everything);
        double now = 0;
        WebPagePainter::Budget budget{[&] { return now++; }, row.decorations, row.everything};
        CGContext context(CGSizeMake(100, 120), false, 1);
        const WebPagePainter::Painted painted = painter.paint(context, CGRectMake(0, 0, 100, 120), budget);
        EXPECT_EQ(painted.decorationsLeftOut, row.decorationsLeftOut);
        EXPECT_EQ(painted.operationsLeftOut, row.operationsLeftOut);
        for (size_t band = 0; band < 6; ++band)
            EXPECT_EQ(inked(context, CGRectMake(0, 20.0 * band, 100, 20)), row.painted[band]) << "band " << band;
        // A background past the decorations' time fills its box square: its corners too.
        if (row.painted[1]) {
            const bool rounded = row.decorations > 1.5;
            EXPECT_EQ(pixelAt(context, 0, 20).alpha == 0, rounded) << "the rounded corner";
        }
    }

    // What lies off the rectangle drawn is no checkpoint: a painting of the last band reads the clock
    // at its start, for the band's background, and for the border within the margin kept round it.
    double now = 0;
    CGContext context(CGSizeMake(100, 20), false, 1);
    context.translateCTM(0, -100);
    const auto painted = painter.paint(context, CGRectMake(0, 100, 100, 20), {[&] { return now++; }, 100, 100});
    EXPECT_EQ(painted.operationsLeftOut, 0u);
    EXPECT_EQ(now, 3);
    EXPECT_TRUE(inked(context, CGRectMake(0, 0, 100, 20)));
}

}  // namespace
