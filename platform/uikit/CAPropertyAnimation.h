#pragma once

#include <memory>
#include <string>

#include "platform/uikit/CAAnimation.h"

// An animation of one property of a layer, named by its key path ("opacity", "position",
// "transform.rotation.x", "transform.scale").
class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

private:
    std::string keyPath_;
};
