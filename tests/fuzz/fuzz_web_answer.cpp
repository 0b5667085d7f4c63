// Answers of the page process as the app reads them (WebPageWire): a process that reads pages from
// anywhere may send anything. What reads as an answer is drawn (WebPagePainter), its faces and
// operations whatever they are within what the reader let through.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/graphics/CGContext.h"
#include "platform/webpage/WebPagePainter.h"
#include "platform/webpage/WebPageWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto read = WebPageWire::readAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const auto answer = std::make_shared<const WebPageAnswer>(std::move(*read));
    WebPagePainter painter(std::shared_ptr<const WebDrawingList>(answer, &answer->drawing),
                           [](const std::string&) { return std::shared_ptr<UIImage>(); });
    CGContext context(CGSizeMake(320, 240), false, 1);
    painter.paint(context, CGRectMake(0, 0, 320, 240));
    return 0;
}
