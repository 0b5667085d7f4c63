#pragma once

#include <string>

#include "platform/graphics/CGGeometry.h"

// One stream of an input: its media type and the clean aperture of its format description (the
// part of each frame that holds picture, here the whole frame).
struct AVCaptureInputPort {
    std::string mediaType;
    CGRect cleanAperture;
};
