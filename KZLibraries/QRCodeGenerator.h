#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"

class UIImage;

// QR-code pictures of texts, for coupon and prize codes shown to a cashier.
class QRCodeGenerator {
public:
    // A square picture, imageSize pixels a side at scale 1, of the text's UTF-8 bytes as a QR symbol
    // (smallest version that holds it, error correction L, 8-bit, case kept): black modules edge to
    // edge, no quiet zone, transparent between them. Callers pass twice the side of the view that
    // shows it, so that it stays sharp on two-times screens. nullptr for an empty text, a text too
    // long for any version, or a side without a whole pixel.
    static std::shared_ptr<UIImage> qrImageForString(const std::string& string, CGFloat imageSize);
};
