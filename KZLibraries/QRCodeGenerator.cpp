#include "KZLibraries/QRCodeGenerator.h"

#include <qrencode.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace {

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::shared_ptr<UIImage> QRCodeGenerator::qrImageForString(const std::string& string, CGFloat imageSize) {
    if (string.empty() || !(imageSize >= 1)) return nullptr;
    const std::unique_ptr<QRcode, QRcodeDeleter> code(
        QRcode_encodeString(string.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!code || code->width <= 0) return nullptr;

    UIGraphicsBeginImageContextWithOptions(CGSizeMake(imageSize, imageSize), false, 1);
    const auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // Modules keep their exact share of the side, so the symbol fills the picture to its edges.
    const int count = code->width;
    const CGFloat module = imageSize / count;
    context->setFillColor(UIColor::blackColor());
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column) {
            if (code->data[row * count + column] & 1) context->addRect(CGRectMake(column * module, row * module, module, module));
        }
    }
    // One fill for the whole symbol: neighbouring modules meet without seams of half-covered pixels.
    context->fillPath();
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
