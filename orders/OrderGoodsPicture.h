#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class KZButton;
class UILabel;

// The goods pictures of the order rows, alike in the goods row and the collection row.
class OrderGoodsPicture {
public:
    OrderGoodsPicture() = delete;

    // The placeholder fitted, the loaded picture filling, a thin grey border; it takes no touches.
    static std::shared_ptr<KZButton> makePicture(CGRect frame);
    // The hidden "DeliveryTimeOut" band along the bottom of a picture of these bounds.
    static std::shared_ptr<UILabel> makeDeliveryTimeOutBand(CGRect pictureBounds);
    // The goods record's "product_image", escaped; the placeholder meanwhile.
    static void show(KZButton& picture, const Value& goods);
};
