// Answers of the page process as the app reads them (WebPageWire): a process that reads pages from
// anywhere may send anything. What reads as an answer is drawn (WebPagePainter), its faces and
// operations whatever they are within what the reader let through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/webpage/WebPagePainter.h"
#include "platform/webpage/WebPageWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto read = WebPageWire::readAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const auto answer = std::make_shared<const WebPageAnswer>(std::move(*read));
    static const auto picture = [] {
        CGContext context(CGSizeMake(4, 4), false, 1);
        context.setFillColor(UIColor::colorWithRed(0, 0.5, 1, 1));
        context.fillRect(CGRectMake(0, 0, 2, 2));
        return context.takeImage();
    }();
    WebPagePainter painter(std::shared_ptr<const WebDrawingList>(answer, &answer->drawing),
                           [](const std::string&, CGSize, CGRect) { return picture; });
    CGContext context(CGSizeMake(320, 240), false, 1);
    painter.paint(context, CGRectMake(0, 0, 320, 240));
    // And in slices of one operation each, which lay down the clips they stop inside again.
    CGContext sliced(CGSizeMake(320, 240), false, 1);
    double now = 0;
    const WebPagePainter::Slice slice{[&] { return now += 1; }, 0.5};
    WebPagePainter::Progress progress;
    while (!painter.paint(sliced, CGRectMake(0, 0, 320, 240), progress, slice)) {}
    if (!(context.bgraPixels() == sliced.bgraPixels())) std::abort();   // the slices paint what one painting does
    return 0;
}
