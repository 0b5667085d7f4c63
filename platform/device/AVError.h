#pragma once

#include <string>

#include "platform/foundation/NSObjCRuntime.h"

// The domain of the camera's errors, and the codes the app may meet (the phone's values).
extern const std::string AVFoundationErrorDomain;   // "AVFoundationErrorDomain"

enum AVError : NSInteger {
    AVErrorSessionNotRunning = -11803,
    AVErrorNoDataCaptured = -11805,
    AVErrorDeviceNotConnected = -11814,
    AVErrorApplicationIsNotAuthorizedToUseDevice = -11852,
};
