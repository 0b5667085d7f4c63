#pragma once

#include <memory>

#include "platform/foundation/Value.h"

// A picture posted with a Weibo message, as JPEG or PNG data.
class WBImageObject {
public:
    static std::shared_ptr<WBImageObject> object() { return std::make_shared<WBImageObject>(); }

    const NSData& imageData() const { return imageData_; }
    void setImageData(NSData imageData) { imageData_ = std::move(imageData); }

private:
    NSData imageData_;
};
