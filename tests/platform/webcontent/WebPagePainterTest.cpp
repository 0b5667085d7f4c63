#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/webpage/WebPagePainter.h"
#include "tests/support/ui/PixelReading.h"

namespace {

using List = WebDrawingList;

List::Operation op(List::Kind kind, uint32_t index, List::Rect box, List::Color color = {}, uint32_t text = 0,
                   uint32_t length = 0, uint8_t detail = 0) {
    return {kind, detail, index, box, color, text, length};
}

// A page 100 points wide and 160 high with one of each kind of operation, inside a clip with
// rounded corners that spans most of them, a picture as a stretched background among them.
std::shared_ptr<const List> everyKind() {
    auto list = std::make_shared<List>();
    list->fonts = {{"Helvetica-Regular", 16, List::Underline, 15, 4}};
    list->texts = "WWWW词语";
    list->pictures = {"http://127.0.0.1/p.png"};
    list->backgrounds = {{{6, 6, 6, 6, 6, 6, 6, 6}, List::kNoPicture, {0, 20, 100, 20}, {}, List::Repeat::Both, false},
                         {{}, 0, {0, 100, 100, 30}, {0, 100, 50, 30}, List::Repeat::AcrossOnly, false}};
    List::Borders borders;
    for (auto& side : borders.sides) side = {4, List::BorderStyle::Solid, {0, 0, 255, 255}};
    borders.sides[1].style = List::BorderStyle::Dashed;
    list->borders = {borders};
    list->clipCorners = {{20, 20, 20, 20, 20, 20, 20, 20}};
    list->operations = {
        op(List::Kind::Text, 0, {0, 0, 100, 20}, {0, 0, 0, 255}, 0, 4),
        op(List::Kind::Clip, 0, {4, 18, 92, 140}, {}, 0, 0, List::Across | List::Down),
        op(List::Kind::Background, 0, {0, 20, 100, 20}, {255, 0, 0, 255}),
        op(List::Kind::Borders, 0, {0, 40, 100, 20}),
        op(List::Kind::ListMarker, List::kNoPicture, {40, 60, 20, 20}, {0, 170, 68, 255}, 0, 0,
           static_cast<uint8_t>(List::Marker::Disc)),
        op(List::Kind::Text, 0, {0, 80, 100, 20}, {0, 0, 0, 255}, 4, 6),
        op(List::Kind::Background, 1, {0, 100, 100, 30}, {}),
        op(List::Kind::EndClip, 0, {}),
        op(List::Kind::Text, 0, {0, 140, 100, 20}, {0, 0, 0, 255}, 0, 4),
    };
    return list;
}

// A picture of two colours, top and bottom, as the bitmap the painter is handed.
std::shared_ptr<UIImage> twoColours(double width, double height) {
    CGContext context(CGSizeMake(width, height), false, 1);
    context.setFillColor(UIColor::colorWithRed(0, 0.6, 0.2, 1));
    context.fillRect(CGRectMake(0, 0, width, height / 2));
    context.setFillColor(UIColor::colorWithRed(1, 0.5, 0, 1));
    context.fillRect(CGRectMake(0, height / 2, width, height / 2));
    return context.takeImage();
}

NSData paintedPixels(WebPagePainter& painter, CGRect rect, const WebPagePainter::Slice* slice, int* slices = nullptr) {
    CGContext context(rect.size, false, 2);
    context.translateCTM(-rect.origin.x, -rect.origin.y);
    if (!slice) {
        painter.paint(context, rect);
        return context.bgraPixels();
    }
    WebPagePainter::Progress progress;
    int count = 0;
    while (!painter.paint(context, rect, progress, *slice)) {
        ++count;
        if (count > 1000) break;
    }
    if (slices) *slices = count + 1;
    return context.bgraPixels();
}

// However a painting is sliced, and wherever it stops (inside a rounded clip, before a picture), the
// slices together paint what one painting does, pixel for pixel; every slice paints at least one
// operation, so a clock that runs out at once still gets the painting done, one operation a slice.
TEST(WebPagePainterTest, APaintingInSlicesIsTheSameAsOneInOneGo) {
    const auto list = everyKind();
    const auto picture = twoColours(60, 40);
    std::vector<CGSize> drawnAt;
    WebPagePainter painter(list, [&](const std::string& url, CGSize pixels, CGRect) -> std::shared_ptr<UIImage> {
        EXPECT_EQ(url, "http://127.0.0.1/p.png");
        drawnAt.push_back(pixels);
        return picture;
    });
    struct Row {
        CGRect rect;
        double seconds;    // a slice's length on a clock that moves a second each time it is read
        int slices;        // the slices the painting takes
    };
    const Row rows[] = {
        {CGRectMake(0, 0, 100, 160), 1000, 1},
        {CGRectMake(0, 0, 100, 160), 0, 7},     // the seven operations that draw, one a slice
        {CGRectMake(0, 0, 100, 160), 0.5, 7},
        {CGRectMake(0, 0, 100, 160), 2.5, 3},
        // A band inside the clip: what lies off it takes no slice (borders reach a margin beyond).
        {CGRectMake(0, 70, 100, 50), 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "seconds " << row.seconds << " from " << row.rect.origin.y);
        const NSData whole = paintedPixels(painter, row.rect, nullptr);
        double now = 0;
        const WebPagePainter::Slice slice{[&] { return now++; }, row.seconds};
        int slices = 0;
        const NSData sliced = paintedPixels(painter, row.rect, &slice, &slices);
        EXPECT_EQ(slices, row.slices);
        EXPECT_TRUE(whole == sliced) << "the slices paint what one painting does";
    }
    // The picture is asked for at the size it is drawn at: its tile, 50 × 30 points, at two pixels a point.
    ASSERT_FALSE(drawnAt.empty());
    EXPECT_EQ(drawnAt.front(), CGSizeMake(100, 60));
}

// A picture not yet made is left out; the rest of the painting is not, whatever the clock says.
TEST(WebPagePainterTest, NothingIsLeftOutForTime) {
    const auto list = everyKind();
    WebPagePainter painter(list, [](const std::string&, CGSize, CGRect) { return nullptr; });
    double now = 0;
    const WebPagePainter::Slice slice{[&] { return now += 100; }, 0};
    CGContext context(CGSizeMake(100, 160), false, 1);
    WebPagePainter::Progress progress;
    while (!painter.paint(context, CGRectMake(0, 0, 100, 160), progress, slice)) {}
    for (const double y : {0.0, 20.0, 40.0, 60.0, 80.0, 140.0}) {
        bool inked = false;
        for (size_t x = 0; x < 100 && !inked; ++x)
            for (size_t dy = 0; dy < 20 && !inked; ++dy) inked = pixelAt(context, x, static_cast<size_t>(y) + dy).alpha > 0;
        EXPECT_TRUE(inked) << "the band at " << y;
    }
    // The rounded clip's corner stays clear.
    EXPECT_EQ(pixelAt(context, 5, 21).alpha, 0);
}

}  // namespace
